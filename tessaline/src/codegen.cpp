/*
 * Translates each shader record's op graph into GLSL and joins the results into one fragment
 * shader that branches on fragType. For each record, emit_graph_function reads the record's texels
 * from uBuffer and unpacks every declared field into a local. It then runs an Emitter over the
 * graph entries. The Emitter counts uses from the last entry back to the first, then walks forward
 * giving each entry a GLSL name: inputs and literals stand for themselves, values used once are
 * inlined, values used more than once become locals, and statement opcodes write their text
 * directly. The output entry's name is finally assigned to outColor.
 */
#include "tessaline/codegen.h"

#include "number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace tessaline::opengl::codegen::glsl {

using graph::Entry;
using graph::Op;
using graph::ValueType;
using namespace graph;

namespace {

// Decimal text of an integer; hex below gives the lower-case hexadecimal text used in generated
// identifiers, for example entry 26 becomes "_1a".
template <class T>
std::string dec(T value) {
  return number_text(value);
}

template <class T>
std::string hex(T value) {
  return number_text<16>(value);
}

// The prefix marks the message as an inconsistency inside the generator rather than a fault in the
// caller's input.
[[noreturn]] void internal_error(std::string_view what) {
  fatal(std::string("tessaline internal error: ") + std::string(what));
}

// Only value types that can be held in a GLSL variable are mapped; Texture and any other type end
// in fatal, so texture inputs must never be declared as locals.
std::string_view glsl_type(ValueType type) {
  switch (type) {
    case ValueType::Float:
      return "float";
    case ValueType::Float2:
      return "vec2";
    case ValueType::Float3:
      return "vec3";
    case ValueType::Float4:
      return "vec4";
    case ValueType::Int:
      return "int";
    case ValueType::Bool:
      return "bool";
    default:
      fatal("not yet implemented");
  }
}

// Number of operands (a, b, c, d in order) an opcode reads.
int operand_count(std::uint8_t opcode) {
  // Anything not listed reads one operand, which covers unary math and also kVarDecl, kWhile,
  // kComponent and the kTexSize path. The use counts in run depend on these counts matching the
  // operands that atom and run actually read.
  switch (opcode) {
    case kInput:
    case kLitF32:
    case kLitI32:
    case kLitBool:
    case kEnd:
      return 0;
    case kAdd: case kSub: case kMul: case kDiv: case kMod: case kDot: case kCross:
    case kAtan2: case kPow: case kMin: case kMax: case kStep:
    case kEq: case kNe: case kLt: case kLe: case kGt: case kGe: case kAnd: case kOr: case kXor:
    case kVec2: case kTexLinear: case kTexFetch: case kVarAssign:
      return 2;
    case kClamp: case kMix: case kSmoothstep: case kSelect: case kVec3:
      return 3;
    case kVec4:
      return 4;
    default:
      return 1;
  }
}

// Index 3 and above all map to d.
std::uint32_t operand(const Op& op, int i) {
  switch (i) {
    case 0:
      return op.a;
    case 1:
      return op.b;
    case 2:
      return op.c;
    default:
      return op.d;
  }
}

// Negative values are parenthesized so that infix output such as "(x-(-5))" never becomes "x--5",
// which GLSL would parse as a decrement.
std::string i32_literal(std::int32_t value) {
  return value < 0 ? "(" + dec(value) + ")" : dec(value);
}

// The GLSL unpacking expression of a field at byte offset `o`.
std::string unpack_field(const encoding::InputField& field, std::uint32_t index) {
  using encoding::FieldKind;
  // Each 16-byte texel is a uvec4 named _p<texel index>, and the field's 32-bit word inside it is
  // (o/4)%4. For example, o=22 gives texel 1, word 5%4=1, so "_p1.y".
  const std::uint32_t o = field.offset;
  const std::string texel = "_p" + hex(o / 16) + "." + "xyzw"[(o / 4) % 4];
  const std::string name = "_i" + hex(index);
  // The byte shift is 8*(o%4); for o=22 that is 16, which selects the third byte of the word.
  const std::string byte = "((" + texel + ">>" + dec(8 * (o % 4)) + "u)&255u)";
  // Only bit 1 of the offset chooses the low or high halfword; for o=22, 22&2 is nonzero, so the
  // shift is 16.
  const std::string half = "((" + texel + ">>" + dec((o & 2) != 0 ? 16 : 0) + "u)&65535u)";
  const std::string word = "(" + texel + ")";
  switch (field.kind) {
    case FieldKind::Uint8:
      return "int " + name + "=int(" + byte + ");";
    case FieldKind::Uint16:
      return "int " + name + "=int(" + half + ");";
    case FieldKind::Uint32:
    case FieldKind::Int32:
      // A signed 32-bit field is read like an unsigned one: int() of the uint word keeps the same
      // bits.
      return "int " + name + "=int(" + word + ");";
    case FieldKind::Int8:
      // The signed 8- and 16-bit kinds pass the field's sign-bit value to uint2int together with
      // the raw bits.
      return "int " + name + "=uint2int(" + byte + ",128u);";
    case FieldKind::Int16:
      return "int " + name + "=uint2int(" + half + ",32768u);";
    case FieldKind::Float:
      return "float " + name + "=uintBitsToFloat(" + word + ");";
  }
  // Reached only for a kind value outside the enumerators handled above.
  internal_error("unknown field kind");
}

// Holds references to one record, the atlas placements and that record's graph entries, so it must
// not outlive the call to run. names[j] is the GLSL text standing for entry j, and named[j]
// records whether that text has been set.
struct Emitter {
  const ShaderRecord& type;
  const atlas::ShaderTextures& textures;
  const std::vector<Entry>& entries;
  std::vector<std::string> names;
  std::vector<bool> named;

  // Names are assigned in entry order, so an operand that refers to a later entry, to a texture
  // input or to an index past the graph stops here.
  const std::string& name(std::uint32_t j) const {
    if (j >= names.size() || !named[j]) internal_error("operand without a name");
    return names[j];
  }

  // Operand a must be a kInput entry of Texture type with a nonnegative index. That index,
  // together with the record's type_id, selects the texture's placement in the atlas.
  const atlas::AtlasEntry& texture_of(const Op& op) const {
    if (op.a >= entries.size()) fatal("invalid value");
    const Entry& input = entries[op.a];
    if (input.op.opcode != kInput || input.type != ValueType::Texture || input.op.input < 0) {
      internal_error("texture operand is not a texture input");
    }
    return textures.get(type.type_id, static_cast<std::uint32_t>(input.op.input));
  }

  // Joins the names of the first count operands, in the order a, b, c, d, with commas.
  std::string call(std::string_view function, const Op& op, int count) const {
    std::string text(function);
    text += "(";
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      text += name(operand(op, i));
    }
    return text + ")";
  }

  // Every binary expression is wrapped in parentheses, so inlined operands keep their grouping
  // however deeply they nest.
  std::string infix(std::string_view symbol, const Op& op) const {
    return "(" + name(op.a) + std::string(symbol) + name(op.b) + ")";
  }

  // The GLSL text of one entry, operands replaced by their names.
  std::string atom(const Entry& entry) const {
    const Op& op = entry.op;
    switch (op.opcode) {
      case kAdd: return infix("+", op);
      case kSub: return infix("-", op);
      case kMul: return infix("*", op);
      case kDiv: return infix("/", op);
      case kMod: return call("mod", op, 2);
      case kDot: return call("dot", op, 2);
      case kCross: return call("cross", op, 2);
      case kNeg: return "(-" + name(op.a) + ")";
      case kSin: return call("sin", op, 1);
      case kCos: return call("cos", op, 1);
      case kTan: return call("tan", op, 1);
      case kAsin: return call("asin", op, 1);
      case kAcos: return call("acos", op, 1);
      case kAtan: return call("atan", op, 1);
      case kAtan2: return call("atan", op, 2);
      case kSqrt: return call("sqrt", op, 1);
      case kPow: return call("pow", op, 2);
      case kExp: return call("exp", op, 1);
      case kLog: return call("log", op, 1);
      case kMin: return call("min", op, 2);
      case kMax: return call("max", op, 2);
      case kClamp: return call("clamp", op, 3);
      case kAbs: return call("abs", op, 1);
      case kSign: return call("sign", op, 1);
      case kFloor: return call("floor", op, 1);
      case kFract: return call("fract", op, 1);
      // Operand a is the blend factor and goes last in GLSL's argument order: mix(b,c,a).
      // smoothstep below uses the same order, with b and c as the edges.
      case kMix: return "mix(" + name(op.b) + "," + name(op.c) + "," + name(op.a) + ")";
      case kSmoothstep:
        return "smoothstep(" + name(op.b) + "," + name(op.c) + "," + name(op.a) + ")";
      // step takes its edge first, so operand b is the edge and operand a the value.
      case kStep: return "step(" + name(op.b) + "," + name(op.a) + ")";
      case kSelect: return "(" + name(op.a) + "?" + name(op.b) + ":" + name(op.c) + ")";
      case kEq: return infix("==", op);
      case kNe: return infix("!=", op);
      case kLt: return infix("<", op);
      case kLe: return infix("<=", op);
      case kGt: return infix(">", op);
      case kGe: return infix(">=", op);
      case kAnd: return infix("&&", op);
      case kOr: return infix("||", op);
      // ^^ is GLSL's logical exclusive or.
      case kXor: return infix("^^", op);
      case kNot: return "(!" + name(op.a) + ")";
      case kVec2: return call("vec2", op, 2);
      case kVec3: return call("vec3", op, 3);
      case kVec4: return call("vec4", op, 4);
      case kSplat2: return call("vec2", op, 1);
      case kSplat3: return call("vec3", op, 1);
      case kSplat4: return call("vec4", op, 1);
      case kIntToFloat: return call("float", op, 1);
      case kFloatToInt: return call("int", op, 1);
      // Only the low two bits of sub choose the component; for example sub=2 yields ".z".
      case kComponent: return name(op.a) + "." + "xyzw"[op.sub & 3];
      case kLength: return call("length", op, 1);
      case kNormalize: return call("normalize", op, 1);
      case kDfdx: return call("dFdx", op, 1);
      case kDfdy: return call("dFdy", op, 1);
      case kFwidth: return call("fwidth", op, 1);
      // Operand b holds coordinates in texels of this texture. Adding 0.5 and clamping to
      // [0,w]×[0,h] keeps the sample inside the placement; the atlas origin is then added and the
      // sum divided by the atlas side. For a 16×8 entry at (64,32) in a 1024 atlas, coordinate
      // (3,2) samples (67.5,34.5)/1024. Rotated placements swap the extent and the coordinate
      // axes.
      case kTexLinear: {
        const atlas::AtlasEntry& t = texture_of(op);
        const auto [w, h] = t.rotated ? std::pair(t.height, t.width) : std::pair(t.width, t.height);
        const std::string swizzle = t.rotated ? ".yx" : "";
        return "texture(uAtlas,(vec2(" + dec(t.x) + ".0," + dec(t.y) + ".0)+clamp(0.5+" +
               name(op.b) + swizzle + ",vec2(0.0),vec2(" + dec(w) + ".0," + dec(h) + ".0)))/" +
               dec(textures.side) + ".0)";
      }
      // Same placement logic with integer texel coordinates, clamped to [0,w]×[0,h] and fetched
      // from mip level 0.
      case kTexFetch: {
        const atlas::AtlasEntry& t = texture_of(op);
        const auto [w, h] = t.rotated ? std::pair(t.height, t.width) : std::pair(t.width, t.height);
        const std::string swizzle = t.rotated ? ".yx" : "";
        return "texelFetch(uAtlas,ivec2(" + dec(t.x) + "," + dec(t.y) + ")+clamp(ivec2(" +
               name(op.b) + ")" + swizzle + ",ivec2(0),ivec2(" + dec(w) + "," + dec(h) + ")),0)";
      }
      // Reports the texture's own width and height; rotation in the atlas does not swap them.
      case kTexSize: {
        const atlas::AtlasEntry& t = texture_of(op);
        return "vec2(" + dec(t.width) + ".0," + dec(t.height) + ".0)";
      }
      default:
        internal_error("unknown opcode");
    }
  }

  // Built-in inputs and numeric fields have names; texture inputs have none.
  std::optional<std::string> input_name(const Entry& entry) const {
    // The built-in input ids map to fixed GLSL names; any other negative id is rejected below.
    switch (entry.op.input) {
      case kInputFragPosition:
        return "fragPosition";
      case kInputResolution:
        return "uResolution";
      case kInputBounds:
        return "fragBounds";
      default:
        break;
    }
    if (entry.op.input < 0) internal_error("unknown built-in input");
    if (entry.type == ValueType::Texture) return std::nullopt;
    // A numeric field's name matches the local declared by unpack_field for the field with this
    // index.
    return "_i" + hex(entry.op.input);
  }

  // Float literals reinterpret the bits stored in a; integer literals reinterpret a as signed; any
  // other opcode reaching here is a boolean, true only when sub is 1.
  std::string literal(const Op& op) const {
    switch (op.opcode) {
      case kLitF32:
        return f32_literal(std::bit_cast<float>(op.a));
      case kLitI32:
        return i32_literal(static_cast<std::int32_t>(op.a));
      default:
        return op.sub == 1 ? "true" : "false";
    }
  }

  void run(std::string& out) {
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t output = type.graph.output.id;
    // The output id must lie inside the graph before it is used as an index into uses.
    if (output >= n) internal_error("output outside the graph");

    // How often each entry's value is referenced; statements count as used.
    std::vector<std::uint32_t> uses(n, 0);
    // The output is seeded with one use so it is emitted even when no other entry reads it.
    uses[output] = 1;
    // Operands always precede their users, so walking backwards finishes each entry's count before
    // the entry is visited. Values reachable only from unused entries therefore stay at zero.
    // Opcodes from kVarDecl through kEnd count as used on their own.
    for (std::uint32_t j = n; j-- > 0;) {
      const Op& op = entries[j].op;
      if (op.opcode >= kVarDecl && op.opcode <= kEnd) ++uses[j];
      if (uses[j] == 0) continue;
      for (int i = 0; i < operand_count(op.opcode); ++i) {
        // An operand outside the graph is reported where it is named.
        const std::uint32_t o = operand(op, i);
        if (o < n) ++uses[o];
      }
    }

    // Names are reset on every run so that no state carries over between graphs.
    names.assign(n, {});
    named.assign(n, false);
    for (std::uint32_t j = 0; j < n; ++j) {
      const Entry& entry = entries[j];
      const Op& op = entry.op;
      // Opcodes at or beyond kOpcodeCount are rejected before any switch can treat them as a known
      // kind.
      if (op.opcode >= kOpcodeCount) internal_error("unknown opcode");
      const std::string variable = "_" + hex(j);
      switch (op.opcode) {
        case kInput:
          // Texture inputs get no name, so naming one as an ordinary value fails in name().
          if (auto input = input_name(entry)) {
            names[j] = std::move(*input);
            named[j] = true;
          }
          continue;
        case kLitF32:
        case kLitI32:
        case kLitBool:
          // Literals are inlined at every use, so they never need a local, whatever their use
          // count.
          named[j] = true;
          names[j] = literal(op);
          continue;
        case kVarDecl:
          // A mutable variable is declared as _<hex of this entry> and initialised from operand a.
          out += std::string(glsl_type(entry.type)) + " " + variable + "=" + name(op.a) + ";";
          names[j] = variable;
          named[j] = true;
          continue;
        case kVarAssign:
          // Operand a of an assignment is the index of the declaring kVarDecl entry, so the target
          // is rebuilt with the same "_" + hex naming.
          out += "_" + hex(op.a) + "=" + name(op.b) + ";";
          continue;
        case kWhile:
          // Opens a loop body that a later kEnd entry closes.
          out += "while(" + name(op.a) + "){";
          continue;
        case kEnd:
          out += "}";
          continue;
        default:
          break;
      }
      // Unused values emit nothing; if such a value were referenced anyway, name() would stop with
      // an internal error.
      if (uses[j] == 0) continue;
      // A value used once is inlined as expression text at its single use. A value used more often
      // is declared once as a typed local and referenced by name.
      if (uses[j] == 1) {
        names[j] = atom(entry);
      } else {
        const std::string_view declared = glsl_type(entry.type);
        out += std::string(declared) + " " + variable + "=" + atom(entry) + ";";
        names[j] = variable;
      }
      named[j] = true;
    }
    // The graph's result becomes the fragment colour, after all statements have been emitted.
    out += "outColor=" + name(output) + ";";
  }
};

}  // namespace

// Formats the magnitude from its shortest round-trip digits and adds the sign at the end.
std::string f32_literal(float value) {
  // An all-ones int bit pattern is a NaN, which cannot be written as a decimal literal.
  if (std::isnan(value)) return "intBitsToFloat(-1)";
  // Unsigned literals: uintBitsToFloat takes a uint in GLSL 3.30.
  if (std::isinf(value)) {
    // The bit patterns of positive and negative infinity.
    return value > 0 ? "uintBitsToFloat(0x7F800000u)" : "uintBitsToFloat(0xFF800000u)";
  }
  const float magnitude = std::fabs(value);
  // Shortest round-trip digits, as d.ddd and a decimal exponent.
  char buffer[48];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                            std::chars_format::scientific).ptr;
  std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
  // to_chars writes forms such as "1.5e+02", so the mantissa digits lie before 'e' and the
  // exponent after it.
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (char ch : sci.substr(0, e_at)) {
    if (ch != '.') digits += ch;
  }
  int exponent = 0;
  std::string_view exponent_text = sci.substr(e_at + 1);
  // from_chars does not accept a leading '+', so it is stripped first.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  std::string text;
  // Fixed notation is used for zero and for magnitudes in [1e-4, 1e16); all others use scientific
  // notation.
  if (magnitude == 0.0f || (magnitude >= 1e-4f && magnitude < 1e16f)) {
    if (magnitude == 0.0f) {
      text = "0.0";
    } else if (exponent >= 0) {
      // whole is the count of digits before the point. For 1.5e+02, the digits "15" with whole 3
      // are padded to "150.0"; for 1.25e+00, whole is 1, so the result is "1.25".
      const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        text = digits + std::string(whole - digits.size(), '0') + ".0";
      } else {
        text = digits.substr(0, whole) + "." + digits.substr(whole);
      }
    } else {
      // Negative exponents need -exponent-1 leading zeros; 2.5e-03 becomes "0." + "00" + "25" =
      // "0.0025".
      text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    // Scientific form keeps one leading digit; 1.5e+20 becomes "1.5e20" and 1e+20 becomes "1e20".
    text = digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += "e" + dec(exponent);
  }
  // signbit also catches -0.0, which becomes "(-0.0)"; the parentheses work like those in
  // i32_literal.
  return std::signbit(value) ? "(-" + text + ")" : text;
}

// Fetches each of the record's texels from uBuffer at fragData+t and unpacks every field into
// _i<index>. It then appends the graph's statements.
void emit_graph_function(std::string& out, const ShaderRecord& type,
                         const atlas::ShaderTextures& textures) {
  const encoding::InputStructure& structure = type.structure;
  for (std::uint32_t t = 0; t < structure.texels(); ++t) {
    out += "uvec4 _p" + hex(t) + "=texelFetch(uBuffer,fragData+" + dec(t) + ");";
  }
  for (std::uint32_t k = 0; k < structure.fields.size(); ++k) {
    out += unpack_field(structure.fields[k], k);
  }
  // A fresh Emitter with empty name tables is built for each record.
  Emitter{type, textures, type.graph.entries, {}, {}}.run(out);
}

// Each record becomes one branch of an if/else-if chain on fragType. The trailing brace balances
// an opening left by kFragmentPrelude. With no records, only the prelude and that brace are
// produced.
std::string generate_fragment_shader(std::span<const ShaderRecord> types,
                                     const atlas::ShaderTextures& textures) {
  std::string out(kFragmentPrelude);
  bool first = true;
  for (const ShaderRecord& type : types) {
    if (!first) out += "else ";
    first = false;
    out += "if(fragType == " + dec(type.type_id) + "){";
    emit_graph_function(out, type, textures);
    out += "}";
  }
  out += "}";
  return out;
}

}  // namespace tessaline::opengl::codegen::glsl

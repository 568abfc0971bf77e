// README.md's parameter table against the parameter model: one row per
// parameter, in the order hosts list them, with the texts a host shows. A
// failure prints each row as the model would have it, ready to paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "params.h"

namespace pemrix {
namespace {

using Row = std::vector<std::string>;

constexpr std::string_view table_header = "| Parameter | ID | Range | Default | Unit |";
// The unit cell of a parameter whose texts carry no unit of their own.
constexpr std::string_view no_unit = "–";

std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// "| a | b |" gives {"a", "b"}.
Row cells(std::string_view line) {
    Row row;
    line.remove_prefix(1);
    for (auto bar = line.find('|'); bar != std::string_view::npos; bar = line.find('|')) {
        row.push_back(trimmed(line.substr(0, bar)));
        line.remove_prefix(bar + 1);
    }
    return row;
}

std::string joined(const Row& row) {
    std::string line = "|";
    for (const std::string& cell : row) line += " " + cell + " |";
    return line;
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The rows under the table's header and rule, to the first line that is not
// a table row; nothing when the header is missing.
std::vector<Row> readme_rows(const std::string& text, bool& found) {
    std::istringstream in(text);
    std::string line;
    found = false;
    while (std::getline(in, line))
        if (line == table_header) {
            found = true;
            break;
        }
    std::vector<Row> rows;
    if (!found || !std::getline(in, line)) return rows;  // the rule under the header
    while (std::getline(in, line) && line.starts_with('|')) rows.push_back(cells(line));
    return rows;
}

// The row of one parameter: its name, its id, the texts of its range ends (of
// every choice, for a choice or a switch) and of its default, each without the
// unit, and the unit its texts carry. A parameter with no unit of its own may
// name in `readme_unit` a unit that ends each of its texts (Hz ends "kHz").
Row model_row(const framework::ParamEntry& entry, std::string_view readme_unit) {
    const framework::Param& p = *entry.param;
    const auto text = [&p](float normalized) { return p.normalized_to_text(normalized, false); };
    std::vector<std::string> texts;
    std::string range;
    if (p.kind() == framework::ParamKind::Enum || p.kind() == framework::ParamKind::Bool) {
        const int32_t steps = p.step_count();
        for (int32_t i = 0; i <= steps; ++i) {
            texts.push_back(text(static_cast<float>(i) / static_cast<float>(steps)));
            range += (i == 0 ? "" : ", ") + texts.back();
        }
    } else {
        texts = {text(0.0f), text(1.0f)};
        range = texts[0] + " to " + texts[1];
    }
    const std::string fallback = text(p.default_normalized());
    texts.push_back(fallback);

    const std::string with_unit = p.normalized_to_text(p.default_normalized(), true);
    std::string unit = trimmed(std::string_view(with_unit).substr(fallback.size()));
    if (unit.empty()) {
        bool ends_all = !readme_unit.empty() && readme_unit != no_unit;
        for (const std::string& t : texts) ends_all = ends_all && ends_with(t, readme_unit);
        unit = ends_all ? std::string(readme_unit) : std::string(no_unit);
    }
    return {std::string(p.name()), "`" + entry.id + "`", range, fallback, unit};
}

TEST(Readme, ParameterTableMatchesTheModel) {
    std::ifstream file(PEMRIX_README);
    ASSERT_TRUE(file) << "cannot read " << PEMRIX_README;
    std::stringstream text;
    text << file.rdbuf();
    bool found = false;
    const std::vector<Row> rows = readme_rows(text.str(), found);
    ASSERT_TRUE(found) << PEMRIX_README << " has no parameter table: no line reads\n" << table_header;

    PlugParams params;
    const auto map = params.param_map();
    std::string wrong;
    for (size_t i = 0; i < std::max(map.size(), rows.size()); ++i) {
        const std::string line = "row " + std::to_string(i + 1) + " ";
        if (i >= map.size()) {
            wrong += line + "names no parameter: remove\n  " + joined(rows[i]) + "\n";
            continue;
        }
        const std::string_view readme_unit = i < rows.size() && rows[i].size() == 5 ? rows[i][4] : no_unit;
        const Row expected = model_row(map[i], readme_unit);
        if (i >= rows.size())
            wrong += line + "is missing: add\n  " + joined(expected) + "\n";
        else if (rows[i] != expected)
            wrong += line + "reads\n  " + joined(rows[i]) + "\nand should read\n  " + joined(expected) + "\n";
    }
    EXPECT_TRUE(wrong.empty()) << "The parameter table of " << PEMRIX_README
                               << " differs from the parameter model (plugins/pemrix/src/params.cpp):\n"
                               << wrong;
}

}  // namespace
}  // namespace pemrix

#include "tessaline/graph.h"

namespace tessaline::graph {

namespace {
// The slot is per thread, so no lock is needed for exclusive access.
thread_local std::optional<std::vector<Entry>> current_graph;
}  // namespace

std::uint32_t push_op(const Op& op, ValueType type) {
  if (!current_graph) fatal("executing not in a shader graph context");
  auto index = static_cast<std::uint32_t>(current_graph->size());
  current_graph->push_back(Entry{op, type});
  return index;
}

namespace detail {
std::optional<std::vector<Entry>> exchange_current(std::optional<std::vector<Entry>> next) {
  return std::exchange(current_graph, std::move(next));
}
}  // namespace detail

}  // namespace tessaline::graph

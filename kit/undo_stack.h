// The inverses of the display modes a back end switched on, run last first
// by the one restore that serves a normal end, a runtime error and a signal.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vellorin::kit {

class UndoStack {
 public:
  // Registers the step that undoes what was just switched on.
  void Push(std::function<void()> step) { steps_.push_back(std::move(step)); }

  // Runs every step, the latest first, each once: a step that ends the run
  // part way leaves only the steps not yet run for the next restore.
  void Unwind() {
    while (!steps_.empty()) {
      auto step = std::move(steps_.back());
      steps_.pop_back();
      step();
    }
  }

 private:
  std::vector<std::function<void()>> steps_;
};

}  // namespace vellorin::kit

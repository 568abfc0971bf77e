#pragma once
// The HostEditContext both wrappers hand an open editor. The editor calls it
// from its own thread; edits are applied to the parameter at once and queued
// for the host, which the wrapper drains on the thread its standard requires.
#include <functional>
#include <mutex>

#include "edit_queue.h"
#include "instance.h"

namespace framework {

class EditContext final : public HostEditContext {
public:
    // `notify` tells the wrapper that edits wait (called on the editor's thread);
    // `resize` forwards a resize request.
    EditContext(const Instance& instance, EditQueue& queue, std::function<void()> notify,
                std::function<bool()> resize)
        : instance_(&instance), queue_(&queue), notify_(std::move(notify)), resize_(std::move(resize)) {}

    // The wrapper is going away: later calls do nothing.
    void detach() {
        std::lock_guard guard(mutex_);
        instance_ = nullptr;
    }

    bool request_resize() override {
        std::lock_guard guard(mutex_);
        return instance_ && resize_();
    }
    void begin_set_parameter(const Param& param) override { push(ParamEdit::Kind::Begin, param, 0.0f); }
    void set_parameter_normalized(const Param& param, float normalized) override {
        push(ParamEdit::Kind::Value, param, normalized);
    }
    void end_set_parameter(const Param& param) override { push(ParamEdit::Kind::End, param, 0.0f); }

private:
    void push(ParamEdit::Kind kind, const Param& param, float normalized) {
        std::lock_guard guard(mutex_);
        if (!instance_) return;
        for (const auto& p : instance_->params()) {
            if (p.param != &param) continue;
            if (kind == ParamEdit::Kind::Value) p.param->set_normalized(normalized);
            queue_->push({kind, p.hash, p.param->normalized()});
            notify_();
            return;
        }
    }

    std::mutex mutex_;
    const Instance* instance_;
    EditQueue* queue_;
    std::function<void()> notify_;
    std::function<bool()> resize_;
};

}  // namespace framework

#pragma once

#include "platform/instance/instance_protocol.h"

#include <QString>

namespace kv {

struct InstanceAnswer {
    enum class Status {
        Answered,    // `reply` holds the instance's answer
        NoInstance,  // nothing listens at the socket
        NoAnswer,    // connected, but no valid reply came in time
    };
    Status status = Status::NoInstance;
    InstanceReply reply{};
    // For NoAnswer: what went wrong, for the user, to follow "Korvalen is running but".
    QString error{};
};

// Sends one request to the instance listening at `socketPath` and waits at most `timeoutMs`
// for its reply. Blocks; needs no running event loop.
InstanceAnswer AskInstance(const QString& socketPath, const InstanceRequest& request,
                           int timeoutMs);

}  // namespace kv

#pragma once

#include "core/Result.h"

#include <string_view>

namespace tambrix::readers {

/// The message of a reading that stopped because its caller asked it to: the caller knows why
/// and shows nothing of it.
inline constexpr std::string_view CancelledMessage = "The reading was cancelled.";

/// The error a reading stopped on request gives.
inline core::Error CancelledError() {
    return core::Error{std::string(CancelledMessage)};
}

/// Whether `error` is that of a reading stopped on request rather than a failure.
inline bool IsCancelled(const core::Error& error) {
    return error.message == CancelledMessage;
}

} // namespace tambrix::readers

#pragma once
// Puts a fixed lead-in before the message of a failed result ("Could not move: " + cause).
#include <string>
#include <string_view>

#include "support/result.h"

namespace qs {

template <class T>
Result<T> with_lead_in(Result<T> result, std::string_view lead_in) {
    if (result.ok()) return result;
    return fail(std::string(lead_in) + result.error());
}

}  // namespace qs

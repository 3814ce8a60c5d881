#include "Engine/Foundation/Error.h"

namespace qm {

const char* Error::what() const noexcept
{
    try {
        if (whatText_.empty()) {
            auto description = errorDescription();
            whatText_ = description ? *description : caseText();
        }
        return whatText_.c_str();
    } catch (...) {
        return "qm::Error";
    }
}

std::string userFacingMessage(const std::exception& error)
{
    if (auto* own = dynamic_cast<const Error*>(&error)) {
        if (auto description = own->errorDescription())
            return *description;
        return own->caseText();
    }
    return error.what();
}

std::string caseWithPayload(const std::string& name, const std::string& payload)
{
    if (payload.empty())
        return name;
    return name + "(" + payload + ")";
}

} // namespace qm

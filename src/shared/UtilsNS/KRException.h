#pragma once
// KRException: the object layer's exception, as far as the file manager needs
// it so far: a reason, and the platform error it was made from, if any.

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

class KRException : public std::runtime_error {
public:
    explicit KRException(const std::string& reason) : std::runtime_error(reason) {}
    // Reason "error occured: " followed by the error's description.
    explicit KRException(const std::error_code& error)
        : std::runtime_error("error occured: " + error.message()), error_(error) {}

    std::string reason() const { return what(); }
    const std::optional<std::error_code>& error() const { return error_; }

private:
    std::optional<std::error_code> error_;
};

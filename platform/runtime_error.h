#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

// The one error type of the layer. An operation that fails throws it; only the
// few steps that recover from their own failure catch it, everything else
// reaches main, which reports it and ends the program with exit code 1.
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that could not be read. missing() tells a file that does not exist
// from one that exists but cannot be read (or is no regular file, or too large).
class ReadError : public RuntimeError {
public:
    ReadError(std::string file, std::string reason, bool missing)
        : RuntimeError(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)), missing_(missing)
    {
    }
    const std::string& file() const { return file_; }
    const std::string& reason() const { return reason_; }
    bool missing() const { return missing_; }

private:
    std::string file_;
    std::string reason_;
    bool missing_;
};

// A file write that failed: the old file is unchanged. Carries the file name
// and the reason as the system gave it, so that the message can name both.
class WriteError : public RuntimeError {
public:
    WriteError(std::string file, std::string reason)
        : RuntimeError(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason))
    {
    }
    const std::string& file() const { return file_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    std::string reason_;
};

}  // namespace platform

#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// A per-user lock in the runtime folder. The first copy of the program holds it for its
// whole life; a second copy fails to take it and ends silently.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another running copy holds the lock.
    bool PrevInstance() const { return !held_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace platform

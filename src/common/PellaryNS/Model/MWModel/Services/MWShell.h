#pragma once
// The application shell's list of paths that the application removes
// itself. The removal guard lets these through, and the model's reactions to
// file reports use it to tell its own removals from somebody else's. The
// list survives a crash in the removes file ("REMTRANZ").

#include <mutex>
#include <set>
#include <string>

class MWShell {
public:
    static MWShell& shared();

    std::set<std::string> fileRemoves() const;
    // Records the path and, for a folder, everything below it, then writes
    // the whole list to the removes file (a new file renamed over the old
    // one, so a crash never leaves half a list).
    void addFileRemove(const std::string& path);

private:
    void addFileRemoved_(const std::string& path, int depth);
    void writeList() const;

    mutable std::mutex lock_;
    std::set<std::string> fileRemoves_;
};

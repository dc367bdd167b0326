/*
 * Carries attributes from one open file to another, and overwrites a file in place under the cover
 * of a backup. The order in write_in_place is what protects the old content: the backup is copied
 * and flushed, then noted, and only then is the file written; backup and note go after the new
 * content is flushed. copy_content serves both directions, making the backup and putting it back,
 * with one buffer obtained before anything is touched.
 */
#include "platform/files/file_keeping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/backup_notes.h"
#include "platform/files/system_calls.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

// The names of the extended attributes of the file open at fd, each ending
// in a NUL; nothing when the file system has none. False when they cannot
// be listed.
bool attribute_names(int fd, std::vector<char>& names)
{
    names.clear();
    for (;;) {
        // A call with size 0 only tells how many bytes the list needs.
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        if (size == 0)
            return true;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        // ERANGE means the list grew between the two calls, so it is measured again.
        if (errno != ERANGE)
            return false;
    }
}

// Steps from name to name over the NULs: in "user.a", "user.b" the starts are 0 and 7, and 14 ends
// the loop. The view relies on the last name having its NUL too.
bool listed(const std::vector<char>& names, std::string_view name)
{
    for (std::size_t at = 0; at < names.size();) {
        const std::string_view here(names.data() + at);
        if (here == name)
            return true;
        at += here.size() + 1;
    }
    return false;
}

}  // namespace

bool copy_attributes(int from, int to)
{
    std::vector<char> names;
    if (!attribute_names(from, names))
        return false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t got = -1;
        for (;;) {
            const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
            if (size < 0)
                return false;
            value.resize(static_cast<std::size_t>(size));
            got = ::fgetxattr(from, name, value.data(), value.size());
            if (got >= 0)
                break;
            // As with the list, a value that grew after it was measured is measured again.
            if (errno != ERANGE)
                return false;
        }
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
            return false;
    }
    // A default ACL of the folder may have given the new file an ACL the old one lacks, which
    // would change who has access. Other attributes the new file came with are left alone.
    std::vector<char> own;
    if (attribute_names(to, own))
        for (std::size_t at = 0; at < own.size();) {
            const std::string_view name(own.data() + at);
            at += name.size() + 1;
            if (name.starts_with("system.posix_acl") && !listed(names, name))
                ::fremovexattr(to, std::string(name).c_str());
        }
    return true;
}

namespace {

// Copies size bytes from the start of one open file to the start of
// another, and truncates the second there. False, errno set, on failure.
bool copy_content(int from, int to, off_t size, std::vector<char>& buffer)
{
    // write_all takes no offset, so the target is wound back first; pread leaves the position of
    // the source as it was.
    if (::lseek(to, 0, SEEK_SET) != 0)
        return false;
    for (off_t at = 0; at < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(buffer.size())));
        const ssize_t n = ::pread(from, buffer.data(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The source ended before size bytes were read. A read of 0 sets no errno, and callers
            // report errno, so one is supplied.
            if (n == 0)
                errno = EIO;
            return false;
        }
        try {
            write_all({}, to, buffer.data(), static_cast<std::size_t>(n));
        } catch (const WriteError&) {
            return false;
        }
        at += n;
    }
    // Cuts off what the target held beyond size, such as the rest of longer new content when the
    // old is put back.
    return ::ftruncate(to, size) == 0;
}

// EINVAL and ENOTSUP come from file systems that cannot sync, which does not count as a failure.
bool flush(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL || errno == ENOTSUP; }

// A copy of a file's old content beside it, made exclusively under a name
// no other file has.
struct Backup {
    std::string path;
    Descriptor fd;
};

Backup make_backup(const std::string& error_name, const std::string& target)
{
    for (int n = 0; n < 100; ++n) {
        std::string path = target + "~" + (n == 0 ? std::string() : std::to_string(n));
        // O_EXCL makes a taken name fail with EEXIST, so an older backup is never overwritten and
        // the next number is tried, up to ~99. The backup is opened for reading too, as a restore
        // reads it through this descriptor, and 0600 keeps the old content from other users.
        Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() >= 0)
            return {std::move(path), std::move(fd)};
        if (errno != EEXIST)
            throw WriteError(error_name, "no backup copy can be made: " + system_reason(errno));
    }
    throw WriteError(error_name, "no name for a backup copy is free");
}

}  // namespace

// The file keeps its inode, so its other hard links show the new content. produce must still be at
// its start: replace_file gives up over carry_over before calling it.
void write_in_place(const std::string& path, const std::string& target, const struct stat& info,
                    const ContentProducer& produce)
{
    // Without O_TRUNC, the old content is still there to be backed up.
    const Descriptor file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        throw WriteError(path, system_reason(errno));
    struct stat now {};
    // The name may lead to another file since info was taken; device and inode tell. From here on
    // the size comes from now, not from info.
    if (::fstat(file.get(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
        throw WriteError(path, "the file was replaced while it was being saved");
    std::vector<char> buffer;
    try {
        buffer.resize(std::size_t{1} << 20);
    } catch (const std::bad_alloc&) {
        throw WriteError(path, "not enough memory");
    }
    const std::string folder = folder_of(target);

    Backup backup = make_backup(path, target);
    // The folder is synced as well, so that the backup's name, not just its data, is on the disk
    // before the file is overwritten.
    if (!copy_content(file.get(), backup.fd.get(), now.st_size, buffer) || !flush(backup.fd.get()) ||
        !sync_folder(folder)) {
        // Saved first, as unlink may change errno.
        const int error = errno;
        ::unlink(backup.path.c_str());
        throw WriteError(path, "no backup copy can be made: " + system_reason(error));
    }
    // Noted before the file is touched: a kill from here on leaves the
    // backup to be found at the next start.
    const std::string note = note_backup(backup.path, target);

    try {
        if (::lseek(file.get(), 0, SEEK_SET) != 0)
            throw WriteError(path, system_reason(errno));
        off_t written = 0;
        std::vector<char> piece(buffer.size());
        for (;;) {
            const std::size_t produced = produce(std::span<char>(piece));
            if (produced == 0)
                break;
            write_all(path, file.get(), piece.data(), produced);
            written += static_cast<off_t>(produced);
        }
        // New content may be shorter: with 60 bytes written over 100, the last 40 old ones are cut
        // off here.
        if (::ftruncate(file.get(), written) != 0 || !flush(file.get()))
            throw WriteError(path, system_reason(errno));
    } catch (...) {
        // The old content goes back; only once it is on the disk again may
        // the backup go.
        if (copy_content(backup.fd.get(), file.get(), now.st_size, buffer) && flush(file.get())) {
            ::unlink(backup.path.c_str());
            sync_folder(folder);
            forget_backup_note(note);
            throw;
        }
        std::string reason;
        try {
            // Thrown again only to sort it by type and get its text.
            throw;
        } catch (const WriteError& error) {
            reason = error.reason();
        } catch (const std::exception& error) {
            reason = error.what();
        }
        // The note is not forgotten on this path, because the backup is now the one full copy of
        // the old content.
        throw WriteError(path, reason + "; the old content is kept in " + backup.path);
    }
    backup.fd.reset();
    ::unlink(backup.path.c_str());
    sync_folder(folder);
    // Last, so that a kill before this leaves a note without a backup rather than a backup without
    // a note.
    forget_backup_note(note);
}

}  // namespace platform

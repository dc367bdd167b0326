/*
 * Reads whole files through POSIX descriptors and replaces files through QSaveFile. Both ways of
 * reading start in open_for_reading, which gives back an open descriptor with its stat data.
 * MappedFile maps a regular file that is not empty and otherwise falls back to read_whole_file,
 * which opens the path afresh. The string form of write_file_atomically only feeds the producer
 * form, where the writing and the commit happen.
 */
#include "platform/file_io.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <utility>
#include <vector>

#include "platform/runtime_error.h"

namespace platform {

namespace {

std::string system_reason(int error) { return std::strerror(error); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The source is left with -1, which the destructor skips, so exactly one object closes the
    // descriptor.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// File names are bytes: they are opened as they are, without a round trip
// through text. A folder is no file to read.
Descriptor open_for_reading(const std::string& path, struct stat& info)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw RuntimeError(path + ": " + system_reason(errno));
    // Asked of the descriptor and not of the path, so the data describes the file that was opened
    // even if the name is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0)
        throw RuntimeError(path + ": " + system_reason(errno));
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(info.st_mode))
        throw RuntimeError(path + ": " + system_reason(EISDIR));
    return fd;
}

}  // namespace

std::string read_whole_file(const std::string& path)
{
    struct stat info {};
    const Descriptor fd = open_for_reading(path, info);

    std::string bytes;
    // The size is only a hint that saves reallocations; the loop reads until the end, so a file
    // that grows, or one that reports size 0, still comes whole.
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw RuntimeError(path + ": " + system_reason(errno));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void write_file_atomically(const std::string& path, const std::string& bytes)
{
    // Counts the bytes handed over across calls. With 1.5 MiB and the 1 MiB buffer below, the
    // calls return 1048576, 524288 and then 0, which ends the writing; an empty string gives 0 at
    // once and so an empty file.
    std::size_t done = 0;
    write_file_atomically(path, [&](std::span<char> buffer) {
        const std::size_t n = std::min(buffer.size(), bytes.size() - done);
        std::memcpy(buffer.data(), bytes.data() + done, n);
        done += n;
        return n;
    });
}

void write_file_atomically(const std::string& path, const ContentProducer& produce)
{
    // QSaveFile takes a QString, so the name must survive the trip to text and back byte for byte;
    // otherwise a file of another name would be written.
    const QByteArray encoded(path.data(), static_cast<qsizetype>(path.size()));
    const QString name = QFile::decodeName(encoded);
    if (QFile::encodeName(name) != encoded)
        throw WriteError(path, "the file name cannot be represented");

    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw WriteError(path, file.errorString().toStdString());

    // commit() forgets why a write failed, so the reason is taken from the
    // write and the flush before it is called.
    auto fail = [&file, &path] {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw WriteError(path, reason.empty() ? "write failed" : reason);
    };
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const std::size_t produced = produce(std::span<char>(buffer));
        if (produced == 0)
            break;
        std::size_t done = 0;
        // A write may take fewer bytes than offered. Zero counts as failure too, or the loop could
        // go round forever.
        while (done < produced) {
            const qint64 n = file.write(buffer.data() + done, static_cast<qint64>(produced - done));
            if (n <= 0)
                fail();
            done += static_cast<std::size_t>(n);
        }
    }
    if (!file.flush())
        fail();
    // Cleared so that a nonzero value after commit() does not stem from an earlier call; it stands
    // in when Qt has no useful text.
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        std::string reason = file.errorString().toStdString();
        if (reason.empty() || reason == "Unknown error")
            reason = error != 0 ? system_reason(error) : "the file could not be replaced";
        throw WriteError(path, reason);
    }
}

MappedFile::MappedFile(const std::string& path)
{
    struct stat info {};
    const Descriptor fd = open_for_reading(path, info);
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        // Populated at once: the file is read whole right after.
        void* data =
            ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
        // The mapping outlives the descriptor, which closes when the constructor ends.
        if (data != MAP_FAILED) {
            data_ = static_cast<const std::uint8_t*>(data);
            size_ = static_cast<std::size_t>(info.st_size);
            mapped_ = true;
            return;
        }
    }
    copy_ = read_whole_file(path);
    // Points into copy_, which is not changed afterwards; as the object can be neither copied nor
    // moved, the pointer holds for its lifetime.
    data_ = reinterpret_cast<const std::uint8_t*>(copy_.data());
    size_ = copy_.size();
}

MappedFile::~MappedFile()
{
    if (mapped_)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace platform

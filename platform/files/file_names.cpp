/*
 * Finds a file's bytes by decoding candidates and comparing them with the text shown, since
 * encoding that text may give other bytes. The proposed name is tried first, then the plain
 * encoding if something stands there, then the entries of the folder.
 */
#include "platform/files/file_names.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

namespace platform {

namespace {

std::string encoded(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString decoded(std::string_view bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string current_directory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The root already ends in a slash: "/" and "a" give "/a", not "//a".
std::string joined(const std::string& folder, const std::string& name)
{
    return (folder.ends_with('/') ? folder : folder + "/") + name;
}

}  // namespace

std::string chosen_file_bytes(const QString& chosen, std::string_view proposed_name)
{
    const std::string here = current_directory();
    if (!proposed_name.empty()) {
        const std::string proposed =
            proposed_name.starts_with('/') ? std::string(proposed_name) : joined(here, std::string(proposed_name));
        if (decoded(proposed) == chosen)
            return proposed;
    }
    const std::string plain = encoded(chosen);
    struct stat info {};
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || ::lstat(plain.c_str(), &info) == 0)
        return plain;

    // For "/a" the slash is at 0 and the part left of it is empty, so the root is spelled out.
    const QString folder_shown = slash == 0 ? QStringLiteral("/") : chosen.left(slash);
    const QString name_shown = chosen.mid(slash + 1);
    const std::string folder = !here.empty() && decoded(here) == folder_shown ? here : encoded(folder_shown);
    std::string name = encoded(name_shown);
    if (DIR* dir = ::opendir(folder.c_str())) {
        int matches = 0;
        std::string match;
        while (const dirent* entry = ::readdir(dir)) {
            if (decoded(entry->d_name) == name_shown) {
                ++matches;
                match = entry->d_name;
            }
        }
        ::closedir(dir);
        // Different bytes can decode to the same text. With two matches nothing tells which was
        // picked, and with none the name is new, so both keep the plain encoding.
        if (matches == 1)
            name = match;
    }
    return joined(folder, name);
}

}  // namespace platform

// A music library for the benchmarks of both clients (and the end-to-end
// tests of large shares): small MP3 files (real MPEG frames and an ID3v1
// tag, which the attribute readers parse) in album folders of 20 under
// artist folders of 50 albums, and the same files linked under .dat names
// in a tree of their own; or one flat folder of such files.
//
// Environment: MARLPINE_BENCH_SCAN_DIR (where the trees are made; /tmp by
// default).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace bench {

constexpr int kFilesPerAlbum = 20;
constexpr int kAlbumsPerArtist = 50;

// Three MPEG-1 Layer III frames at 128 kbit/s and an ID3v1 tag.
inline std::string Mp3Bytes(int n)
{
    std::string bytes;
    for (int f = 0; f < 3; ++f)
        bytes += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    std::string tag = "TAG";
    auto field = [&tag](std::string text, size_t size) {
        text.resize(size, '\0');
        tag += text;
    };
    field("Track " + std::to_string(n), 30);
    field("Artist " + std::to_string(n / (kFilesPerAlbum * kAlbumsPerArtist)), 30);
    field("Album " + std::to_string(n / kFilesPerAlbum), 30);
    field("2001", 4);
    field("", 30);
    tag += char(17);
    return bytes + tag;
}

// Writes one file whole; false when it cannot.
inline bool WriteWholeFile(const std::string &path, const std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    return written;
}

// One folder (made here; its parent exists) holding `count` MP3 files and
// nothing else, "<n> lantern song <n>.mp3": a library kept flat, as a
// download folder is. False when a file cannot be written.
inline bool WriteFlatMp3Folder(const std::string &folder, int count)
{
    if (::mkdir(folder.c_str(), 0700) != 0)
        return false;
    for (int n = 0; n < count; ++n) {
        const std::string name = std::to_string(n) + " lantern song " + std::to_string(n) + ".mp3";
        if (!WriteWholeFile(folder + "/" + name, Mp3Bytes(n)))
            return false;
    }
    return true;
}

struct Library {
    std::string base, mp3Root, datRoot;
    int files = 0;

    explicit Library(int count)
    {
        const char *dir = std::getenv("MARLPINE_BENCH_SCAN_DIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/marlpine-classic-scan-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        base = pattern;
        mp3Root = base + "/Music";
        datRoot = base + "/Data";
        mkdir(mp3Root.c_str(), 0700);
        mkdir(datRoot.c_str(), 0700);
        std::string artistMp3, artistDat, albumMp3, albumDat;
        for (int n = 0; n < count; ++n) {
            if (n % (kFilesPerAlbum * kAlbumsPerArtist) == 0) {
                const std::string artist = "/Artist " + std::to_string(n / (kFilesPerAlbum * kAlbumsPerArtist));
                artistMp3 = mp3Root + artist;
                artistDat = datRoot + artist;
                mkdir(artistMp3.c_str(), 0700);
                mkdir(artistDat.c_str(), 0700);
            }
            if (n % kFilesPerAlbum == 0) {
                const std::string album = "/Album " + std::to_string(n / kFilesPerAlbum) + " harbor";
                albumMp3 = artistMp3 + album;
                albumDat = artistDat + album;
                mkdir(albumMp3.c_str(), 0700);
                mkdir(albumDat.c_str(), 0700);
            }
            const std::string name = "/" + std::to_string(n % kFilesPerAlbum) + " lantern song " + std::to_string(n);
            const std::string mp3 = albumMp3 + name + ".mp3";
            if (!WriteWholeFile(mp3, Mp3Bytes(n)))
                std::abort();
            if (::link(mp3.c_str(), (albumDat + name + ".dat").c_str()) != 0)
                std::abort();
            ++files;
        }
    }
    ~Library()
    {
        if (std::system(("rm -rf '" + base + "'").c_str()) != 0) {}
    }
};

} // namespace bench

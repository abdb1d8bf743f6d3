// A music library for the benchmarks of both clients: small MP3 files (real
// MPEG frames and an ID3v1 tag, which the attribute readers parse) in album
// folders of 20 under artist folders of 50 albums, and the same files
// linked under .dat names in a tree of their own.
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
            const int fd = ::open(mp3.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                std::abort();
            const std::string bytes = Mp3Bytes(n);
            if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                std::abort();
            ::close(fd);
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

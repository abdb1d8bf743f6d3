#pragma once

#include "classic/core/stream.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A byte stream over one disk file. Paths are the program's backslash paths;
// they are converted to native form only where the file system is called.
class File : public InputStream, public OutputStream, public Chartable {
public:
    File();
    ~File() override;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Opens an existing file for reading, or for reading and writing (then
    // positioned at its end, so writes append). Writing alone is refused.
    bool Open(const std::string &path, bool read, bool write);
    // Creates the file, or empties an existing one, for writing. With
    // ownerOnly the file is made readable and writable by its owner alone
    // (mode 0600), also when it existed before.
    bool Create(const std::string &path, bool binary, bool ownerOnly = false);

    // Fails without touching the file when the read would pass the size; a
    // short read or write closes the file.
    bool Read(void *data, unsigned count) override;
    bool Write(const void *data, unsigned count) override;
    int64_t Available() const override;

    // Pushes written bytes to the disk (flush and fsync); false on failure.
    bool Sync();
    void Close();

    uint64_t GetSize() const { return m_size; }
    uint64_t GetPosition() const { return m_position; }
    bool IsOpen() const { return m_handle != nullptr; }
    int GetDescriptor() const;
    const std::string &GetName() const { return m_name; }

private:
    enum class LastOp { None, Read, Write };
    bool PrepareFor(LastOp op);

    std::string m_name;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    bool m_readable = false;
    bool m_writable = false;
    std::FILE *m_handle = nullptr;
    LastOp m_lastOp = LastOp::None;
};

/*
 * Implements File over a C stdio handle, tracking size and position itself so that Read can refuse
 * to pass the end and Available needs no system call. Open and Create close a handle already open
 * only after the new one is obtained. Read and Write go through PrepareFor, which adds the seek
 * stdio requires when the direction changes.
 */
#include "classic/core/file.h"

#include "classic/platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

File::File() = default;

File::~File()
{
    Close();
}

bool File::Open(const std::string &path, bool read, bool write)
{
    if (!read)
        return false; // neither reading nor writing alone is offered
    plat::FileStatus status;
    // A path that cannot be stat'ed is refused before anything is opened; its size is the
    // read-only m_size.
    if (!plat::StatPath(path, &status))
        return false;
    std::FILE *handle = plat::OpenFile(path, write ? "r+b" : "rb");
    if (!handle)
        return false;
    Close();
    m_handle = handle;
    m_size = status.size;
    m_position = 0;
    m_name = path;
    m_lastOp = LastOp::None;
    if (write) {
        // The old handle is already closed, so a failure here leaves no file open. On success, the
        // end position becomes both the position and the size.
        if (!plat::SeekFileEnd(m_handle)) {
            Close();
            return false;
        }
        const int64_t end = plat::TellFile(m_handle);
        if (end < 0) {
            Close();
            return false;
        }
        m_position = static_cast<uint64_t>(end);
        m_size = m_position;
    }
    m_readable = read;
    m_writable = write;
    return true;
}

bool File::Create(const std::string &path, bool binary, bool ownerOnly)
{
    std::FILE *handle = nullptr;
    if (ownerOnly) {
        const std::string native = plat::ToNativePath(path);
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // The mode given to open applies only when the file is created; fchmod makes an existing
        // file 0600 as well.
        if (::fchmod(fd, 0600) != 0 || !(handle = ::fdopen(fd, "wb"))) {
            ::close(fd);
            return false;
        }
    } else {
        handle = plat::OpenFile(path, binary ? "wb" : "w");
        if (!handle)
            return false;
    }
    Close();
    m_handle = handle;
    m_size = 0;
    m_position = 0;
    m_name = path;
    m_readable = false;
    m_writable = true;
    m_lastOp = LastOp::None;
    return true;
}

bool File::PrepareFor(LastOp op)
{
    // The C library needs a seek between a read and a following write (and
    // the reverse) on one handle.
    if (m_lastOp != LastOp::None && m_lastOp != op && !plat::SeekFile(m_handle, m_position))
        return false;
    m_lastOp = op;
    return true;
}

bool File::Read(void *data, unsigned count)
{
    if (!m_handle)
        return false;
    // For example, with position 90 and size 100, a read of 20 is refused and the file stays open.
    if (m_position + count > m_size)
        return false;
    if (count == 0)
        return true;
    if (!PrepareFor(LastOp::Read) || std::fread(data, 1, count, m_handle) != count) {
        Close();
        return false;
    }
    m_position += count;
    return true;
}

bool File::Write(const void *data, unsigned count)
{
    if (!m_handle)
        return false;
    if (count == 0)
        return true;
    if (!PrepareFor(LastOp::Write) || std::fwrite(data, 1, count, m_handle) != count) {
        Close();
        return false;
    }
    m_position += count;
    if (m_position > m_size)
        m_size = m_position;
    return true;
}

int64_t File::Available() const
{
    if (!m_handle)
        return 0;
    return static_cast<int64_t>(m_size - m_position);
}

bool File::Sync()
{
    if (!m_handle)
        return false;
    if (std::fflush(m_handle) != 0)
        return false;
    // fflush empties stdio's buffer first; fsync then pushes the descriptor's data to disk.
    return ::fsync(plat::FileDescriptor(m_handle)) == 0;
}

void File::Close()
{
    if (m_handle) {
        std::fclose(m_handle);
        m_handle = nullptr;
    }
    // Reset so that the next handle starts without a pending direction change.
    m_lastOp = LastOp::None;
}

int File::GetDescriptor() const
{
    return m_handle ? plat::FileDescriptor(m_handle) : -1;
}

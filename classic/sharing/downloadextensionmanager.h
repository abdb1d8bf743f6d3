#pragma once

// Refuses downloads by the extension of the file's name: by default the
// executable and script types. Uploads are never filtered. Saved under
// "extensions" at every change.

#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <set>
#include <string>

enum ExtensionFilterMode : int32_t {
    EFM_NONE = 0,
    EFM_DISALLOW = 1,
    EFM_ALLOW = 2,
};

class Transfer;

class DownloadExtensionManager : public Persistent, public Weakable {
public:
    // The presets; registers under "extensions"; becomes the instance.
    DownloadExtensionManager();
    ~DownloadExtensionManager() override;
    DownloadExtensionManager(const DownloadExtensionManager &) = delete;
    DownloadExtensionManager &operator=(const DownloadExtensionManager &) = delete;

    static DownloadExtensionManager *GetInstance();

    int32_t GetMode() const { return m_mode; }
    // Stored as given: an unknown value filters nothing.
    void SetMode(int32_t mode);
    void AddAllowedExtension(const std::string &extension);
    void AddDisallowedExtension(const std::string &extension);
    void RemoveAllowedExtension(const std::string &extension);
    void RemoveDisallowedExtension(const std::string &extension);
    void GetAllowedExtensions(std::set<std::string> &out) const { out = m_allowed; }
    void GetDisallowedExtensions(std::set<std::string> &out) const { out = m_disallowed; }

    // The extension the filter judges a remote name by: that of its last
    // component, lower-cased, empty without a dot. Peers name files with
    // backslashes, but a '/' may still reach a file system that splits on it,
    // and a trailing dot or space is dropped by some file systems when the
    // file is made, so both count too: "setup.exe." is judged as exe.
    static std::string ExtensionOf(const std::string &remoteName);
    // The denial reason for a new transfer (direction 1 is an upload), or
    // empty when the filter lets it through.
    std::string Check(int direction, const std::string &remoteName) const;

    // Every new transfer of the engine: a refused download is denied
    // before it is requested.
    void OnNewTransfer(Transfer *transfer);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

private:
    std::set<std::string> m_allowed;
    std::set<std::string> m_disallowed;
    int32_t m_mode = EFM_DISALLOW;
};

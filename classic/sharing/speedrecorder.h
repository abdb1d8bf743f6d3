#pragma once

// Reports this client's upload speed to the central server (code 121) each
// time an upload finishes, with the speed that upload measured last. Also
// the one place where a speed sample is worked out.

#include "classic/core/weakref.h"

#include <cstdint>

class Transfer;
enum TransferState : uint32_t;

class SpeedRecorder : public Weakable {
public:
    static constexpr uint32_t SM_UPLOAD_SPEED = 121;

    // Follows the engine's new transfers; becomes the instance.
    SpeedRecorder();
    ~SpeedRecorder() override;
    SpeedRecorder(const SpeedRecorder &) = delete;
    SpeedRecorder &operator=(const SpeedRecorder &) = delete;

    static SpeedRecorder *GetInstance();

    // Bytes per second over a sample: bytes * 1000 / ms in 64 bits, so a
    // slow link does not read as 0 and a fast one does not wrap; 0 for an
    // empty window; at most UINT32_MAX.
    static uint32_t SampleSpeed(uint64_t bytes, uint64_t elapsedMs);

    // Every new transfer of the engine: uploads are followed to their end.
    void OnNewTransfer(Transfer *transfer);
    void OnUploadFinished(Transfer *transfer, TransferState state);

    // A finished upload's last speed sample goes to the server; nothing is
    // sent while there is no server connection.
    void ReportUploadSpeed(uint32_t bytesPerSecond);
};

/*
 * Reports each finished upload's speed to the central server. The constructor registers the
 * instance and subscribes to the transfer engine's new-transfer event. Each upload among those
 * transfers gets a subscription to its finished state, whose handler sends that transfer's speed
 * through the server messenger as one 32-bit value under SM_UPLOAD_SPEED. SampleSpeed turns a byte
 * count and a time in milliseconds into bytes per second.
 */
#include "classic/sharing/speedrecorder.h"

#include "classic/core/memstream.h"
#include "classic/core/servermessenger.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/transfer.h"

#include <limits>

namespace {
SpeedRecorder *g_theSpeedRecorder = nullptr;
}

SpeedRecorder::SpeedRecorder()
{
    g_theSpeedRecorder = this;
    if (FileTransferManager *engine = FileTransferManager::GetInstance())
        engine->NewTransferEvent.Connect(this, &SpeedRecorder::OnNewTransfer);
}

void SpeedRecorder::OnNewTransfer(Transfer *transfer)
{
    if (transfer->GetDirection() == TD_UPLOAD)
        transfer->StateEvent.Connect(this, &SpeedRecorder::OnUploadFinished, TS_FINISHED);
}

void SpeedRecorder::OnUploadFinished(Transfer *transfer, TransferState)
{
    ReportUploadSpeed(transfer->GetSpeed());
}

SpeedRecorder::~SpeedRecorder()
{
    // The pointer is cleared only while it still points here, so a recorder made later keeps its
    // registration.
    if (g_theSpeedRecorder == this)
        g_theSpeedRecorder = nullptr;
}

SpeedRecorder *SpeedRecorder::GetInstance()
{
    return g_theSpeedRecorder;
}

uint32_t SpeedRecorder::SampleSpeed(uint64_t bytes, uint64_t elapsedMs)
{
    if (elapsedMs == 0)
        return 0;
    // bytes * 1000 overflows only past 16 EiB / 1000; divide first there.
    const uint64_t limit = std::numeric_limits<uint64_t>::max() / 1000;
    // Example: 5000 bytes in 2000 ms gives 5000 * 1000 / 2000 = 2500. Above the limit the division
    // comes first, which drops the remainder of bytes / elapsedMs.
    const uint64_t speed = bytes <= limit ? bytes * 1000 / elapsedMs : bytes / elapsedMs * 1000;
    return speed > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(speed);
}

void SpeedRecorder::ReportUploadSpeed(uint32_t bytesPerSecond)
{
    ServerMessenger *messenger = ServerMessenger::GetInstance();
    if (!messenger)
        return;
    MemStream body;
    WriteValue(body, bytesPerSecond);
    messenger->Send(SM_UPLOAD_SPEED, body);
}

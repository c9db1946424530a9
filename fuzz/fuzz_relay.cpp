// Relay frames as a client receives them from its host: the input is cut into
// chunks (the first byte sets the chunk length) and handed to the client's
// frame parser one after another, as a TCP stream arrives; the frame body
// parser also reads the whole input directly.

#include "FakeWorkModeFrame.h"
#include "FuzzCheck.h"

#include "core/acquisition/workmode/ClientModeThread.h"
#include "core/acquisition/workmode/RelayFrame.h"
#include "core/common/LogFile.h"
#include "core/common/ProgramFolder.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = data[0] == 0 ? 1 : data[0];
    const QByteArray bytes = Bytes(data + 1, size - 1);

    // A folder without its Lang folder: the dropped-frame lines go nowhere.
    static const QTemporaryDir folder;
    static CLogFile log{ProgramFolder(folder.path())};
    FakeWorkModeFrame frame;
    frame.mode = 3;
    ClientModeThread client(frame, log);
    for (qsizetype pos = 0; pos < bytes.size(); pos += chunk) {
        const qsizetype n = std::min(chunk, bytes.size() - pos);
        const std::unique_ptr<char[]> exact(new char[static_cast<std::size_t>(n)]);
        std::memcpy(exact.get(), bytes.constData() + pos, static_cast<std::size_t>(n));
        client.ParseHostFrame(QByteArrayView(exact.get(), n));
        Require(client.PendingBytes() <= ClientModeThread::kReceiveCap);
    }
    for (const auto& delivered : frame.stored) {
        Require(delivered.FacIndex >= 1 && delivered.FacIndex <= frame.stations);
        Require(delivered.record.valid == 1 || delivered.record.valid == 0);
    }
    Require(frame.shown.size() <= frame.stored.size());

    int FacIndex = 0;
    COneData record;
    const std::unique_ptr<char[]> whole(new char[static_cast<std::size_t>(bytes.size()) + 1]);
    std::memcpy(whole.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (RelayFrame::ParseBody(QByteArrayView(whole.get(), bytes.size()), FacIndex, record)) {
        // What parsed builds a frame again, unless its time cannot be converted back.
        qint64 seconds = 0;
        if (RelayFrame::LocalTimeToEpoch(record, seconds))
            Require(!RelayFrame::Build(record, FacIndex).isEmpty());
    }
    return 0;
}

// Feeds arbitrary bytes to the frame decoder as a run of input reports.
//
// Byte 0 picks the protocol family the earbuds report (0 to 4); the rest is cut into
// 64-byte reports, the last one possibly short. Every bean is described and freed
// through AttrBean, as the reply parser does.
//
//   fuzz_command_manager -dict=command_manager.dict -max_len=400 corpus/ seeds/
//
// seeds/ holds reports that complete multi-report frames, which mutation alone
// rarely lines up on 64-byte boundaries.

#include "device/beans/AttrBean.h"
#include "device/protocol/CommandManager.h"
#include "device/protocol/HeadsetFamilyProvider.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

int g_family = 0;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    HeadsetFamilyProvider::setSource([] { return g_family; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    g_family = data[0] % 5;
    ++data;
    --size;

    CommandManager manager;
    QList<AttrBean *> beans;
    // Start every input with nothing collected.
    manager.receive(QByteArray::fromHex("0262000000").leftJustified(CommandManager::ReportSize, '\0'), beans);

    for (size_t at = 0; at < size; at += CommandManager::ReportSize) {
        const size_t n = qMin<size_t>(CommandManager::ReportSize, size - at);
        const QByteArray report(reinterpret_cast<const char *>(data + at), static_cast<int>(n));
        const int cmd = manager.receive(report, beans);
        if (cmd < -1 || (cmd == -1 && !beans.isEmpty()))
            __builtin_trap(); // -1 never comes with beans; ids are never below -1
        for (AttrBean *bean : beans) {
            bean->toString();
            bean->encode();
        }
        qDeleteAll(beans);
        beans.clear();
    }
    return 0;
}

// vorxlog: reads the program's log files and makes key pairs for them.
//   vorxlog keygen                      prints a new private key and its public key
//   vorxlog decode <key file> <log>...  prints the records; the key file holds the
//                                       64 hex digits of the private key
#include "platform/log/LogCipher.h"
#include "platform/log/decoder/LogDecoder.h"

#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vorxlog keygen\n       vorxlog decode <private key file> <log file>...\n");
    return 2;
}

int keygen()
{
    QByteArray privateHex;
    QByteArray publicHex;
    if (!xlog::LogCipher::generateKeyPair(&privateHex, &publicHex)) {
        std::fprintf(stderr, "vorxlog: key generation failed\n");
        return 1;
    }
    std::printf("private %s\npublic  %s\n", privateHex.constData(), publicHex.constData());
    return 0;
}

int decode(int count, char **paths)
{
    QFile keyFile(QFile::decodeName(paths[0]));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vorxlog: cannot read %s\n", paths[0]);
        return 1;
    }
    const xlog::LogDecoder decoder(keyFile.readAll().trimmed());
    if (!decoder.isValid()) {
        std::fprintf(stderr, "vorxlog: %s holds no valid private key\n", paths[0]);
        return 1;
    }
    int rc = 0;
    for (int i = 1; i < count; ++i) {
        const xlog::LogDecoder::Result r = decoder.decodeFile(QFile::decodeName(paths[i]));
        std::fwrite(r.text.constData(), 1, size_t(r.text.size()), stdout);
        if (r.damaged > 0) {
            std::fprintf(stderr, "vorxlog: %s: %d damaged part(s), %d block(s) read\n", paths[i], r.damaged,
                         r.blocks);
            rc = 1;
        }
    }
    return rc;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "keygen") == 0)
        return keygen();
    if (argc >= 4 && std::strcmp(argv[1], "decode") == 0)
        return decode(argc - 2, argv + 2);
    return usage();
}

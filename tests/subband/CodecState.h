#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// A codec state block owned by a test. Copying it gives a second stream in exactly the same
// state. The word offsets are the block's documented layout.
class CodecState
{
public:
    static constexpr int kHistory = 0;
    static constexpr int kCoefs = 320;
    static constexpr int kGoodShift = 640;
    static constexpr int kSeeds = 641;
    static constexpr int kMarkerRun = 645;
    static constexpr int kAnalysedShift = 646;
    static constexpr int kGoodCoefs = 647;
    static constexpr int kWords = 927;

    CodecState();

    void *block() { return m_words.data(); }
    std::uint16_t word(int index) const { return m_words.at(static_cast<std::size_t>(index)); }
    std::int16_t signedWord(int index) const { return static_cast<std::int16_t>(word(index)); }
    void setWord(int index, std::uint16_t value) { m_words.at(static_cast<std::size_t>(index)) = value; }
    bool operator==(const CodecState &other) const { return m_words == other.m_words; }

    // One decoder call on a 40-byte frame in decoder order; 640 bytes of PCM.
    QByteArray decode(const QByteArray &frame);
    // Analysis and packing call on 640 bytes of PCM; 40 bytes in encoder order.
    QByteArray encode(const QByteArray &pcm);

private:
    std::vector<std::uint16_t> m_words;
};

#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Melco EXP: relative moves without header or colours; 2-byte stitch records and 4-byte
// control records introduced by 0x80. y grows upwards in the file. No content test.
class EXPCodec final : public CodecBase<EXPCodec> {
public:
    using FormatCodec::write;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;

    // False for fewer than 4 bytes and for data whose first 4,096 bytes are at least 95 % text.
    static bool looksLikeStitchData(ByteView data);

    // One colour index per colour segment of the file write() produces from the sequence;
    // never empty. Reading that file gives exactly this many blocks.
    static std::vector<std::int64_t> segmentColorIndices(const StitchSequence& sequence);

    // The same list built one record at a time, for writers that read every record anyway:
    // in sequence order, `content` for each stitch, jump and trim, `boundary` for each stop
    // and colour change (nothing for ends), `blockEnd` after each block; then `finish`.
    class ColorSegments {
    public:
        void content(std::int64_t colorIndex)
        {
            if (pending_) {
                current_ = colorIndex;
                pending_ = false;
            }
            seen_ = true;
        }
        void boundary(std::int64_t colorIndex)
        {
            result_.push_back(pending_ ? colorIndex : current_);
            pending_ = true;
            current_ = 0;
            seen_ = false;
        }
        // Blocks other than the last end their segment unless their last record did.
        void blockEnd(const StitchBlock& block, bool last);
        std::vector<std::int64_t> finish(const StitchSequence& sequence);

    private:
        std::vector<std::int64_t> result_;
        bool pending_ = true;
        std::int64_t current_ = 0;
        bool seen_ = false;
    };
};

} // namespace qm

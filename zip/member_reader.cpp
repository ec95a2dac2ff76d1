/*
 * Streams one member's data for extraction. Open lets minizip check the local header in raw mode,
 * records where the compressed data starts, its declared sizes and CRC, and prepares the buffers.
 * Read pulls raw bytes through the tap from rawPos_ and either copies them (stored) or inflates
 * them, keeping a running CRC and byte count. Close compares those against the declared values.
 * The buffers and the inflater are kept from one member to the next.
 */
#include "zip/member_reader.h"

#include <algorithm>

namespace vx::zip {

int MemberReader::Open(unzFile zip, const unz_file_info& info, ArchiveTap& tap) {
    // The last argument asks minizip for raw mode, so it leaves decoding to this reader while
    // still locating the member's data in the stream.
    const int code = unzOpenCurrentFile2(zip, nullptr, nullptr, 1);
    if (code != UNZ_OK)
        return code;
    zip_ = zip;
    tap_ = &tap;
    rawPos_ = unzGetCurrentFileZStreamPos64(zip);
    rawLeft_ = info.compressed_size;
    deflated_ = info.compression_method == Z_DEFLATED;
    done_ = inputEnd_ = streamEnd_ = false;
    left_ = expectedSize_ = info.uncompressed_size;
    total_ = 0;
    crc_ = 0;
    expectedCrc_ = static_cast<std::uint32_t>(info.crc);
    inPos_ = inSize_ = 0;
    if (!out_)
        out_.reset(new unsigned char[kOutputBytes]);
    if (deflated_) {
        if (!in_)
            in_.reset(new unsigned char[kInputBytes]);
        if (inflater_)
            inflater_->Reset();
        else
            inflater_ = std::make_unique<Inflater>();
    }
    return UNZ_OK;
}

int MemberReader::Read() {
    if (done_)
        return 0;
    // Like minizip's own reading, output stops at the declared size.
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(kOutputBytes, left_));
    // Room becomes 0 once the declared uncompressed size has been produced, which ends the member
    // even if raw data remains.
    const int count = room == 0 ? 0 : deflated_ ? ReadDeflated(room) : ReadRaw(out_.get(), room);
    if (count < 0)
        return count;
    if (count == 0) {
        done_ = true;
        return 0;
    }
    // The CRC and the counts cover exactly the bytes handed out, which are the bytes Close checks.
    crc_ = Crc32(crc_, out_.get(), static_cast<std::size_t>(count));
    total_ += static_cast<std::uint64_t>(count);
    left_ -= static_cast<std::uint64_t>(count);
    return count;
}

int MemberReader::ReadRaw(unsigned char* buffer, std::size_t size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, rawLeft_));
    if (wanted == 0)
        return 0;
    const long got = tap_->ReadAt(rawPos_, buffer, wanted);
    // A short read means the archive ends inside the member's compressed size. For example, 1000
    // bytes wanted with 600 left in the file gives UNZ_ERRNO.
    if (got < 0 || static_cast<std::size_t>(got) != wanted)
        return UNZ_ERRNO; // the archive ends inside the member, as minizip reports it
    rawPos_ += wanted;
    rawLeft_ -= wanted;
    return static_cast<int>(wanted);
}

int MemberReader::ReadDeflated(std::size_t room) {
    std::size_t produced = 0;
    while (produced < room && !streamEnd_) {
        if (inPos_ == inSize_ && !inputEnd_) {
            const int got = ReadRaw(in_.get(), kInputBytes);
            if (got < 0)
                return got;
            // After a zero read the decoder still gets calls with empty input, so it can flush
            // what it holds. If it then stalls, the stream was cut short.
            inputEnd_ = got == 0;
            inPos_ = 0;
            inSize_ = static_cast<std::size_t>(got);
        }
        const Inflater::Step step = inflater_->Inflate(in_.get() + inPos_, inSize_ - inPos_,
                                                       out_.get() + produced, room - produced);
        inPos_ += step.consumed;
        produced += step.produced;
        if (step.status == Inflater::Status::Damaged)
            return Z_DATA_ERROR;
        if (step.status == Inflater::Status::End)
            streamEnd_ = true;
        else if (step.consumed == 0 && step.produced == 0) // never spin on a stalled decoder
            return inputEnd_ ? Z_BUF_ERROR : Z_DATA_ERROR;
    }
    return static_cast<int>(produced);
}

int MemberReader::Close() {
    const int closed = unzCloseCurrentFile(zip_);
    // Only a member read to the end is checked, because one abandoned early has a partial CRC and
    // count.
    if (done_ && (total_ != expectedSize_ || crc_ != expectedCrc_))
        return UNZ_CRCERROR;
    return closed;
}

} // namespace vx::zip

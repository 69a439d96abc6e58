/*
 * Takes 32-bit frames, encodes them as H.264 and gathers the MP4 in memory until one atomic write
 * puts it on disk. Begin builds the container, encoder, frame buffers and scaler inside one
 * TState. WriteFrame pads and converts a picture and hands it to the encoder, and Drain carries
 * finished packets on to the muxer. The calls run Begin, WriteFrame per frame, then Finish or
 * Abandon, after which Begin may start again. A null m_state means that no writer is open; a step
 * that fails while Begin is building drops the whole chain.
 */
#include "formats/mp4/mp4_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "base/io/atomic_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace neet {

// The muxer writes here and seeks back to fill in sizes; the bytes reach the disk only at the end.
struct TMp4MemorySink {
    std::vector<uint8_t> bytes;
    // Where the next write lands. A seek may put it past the end of bytes; the next write then
    // fills the gap with zeros.
    int64_t position = 0;
    // Stays set once memory has run out, so later writes are refused and Finish does not store a
    // file with a hole in it.
    bool failed = false;
};

namespace {

// Overwrites or extends at the position: with 120 bytes held, 50 bytes written at 100 end at 150,
// so the vector grows to 150 first.
int SinkWrite(void* opaque, uint8_t* data, int size) {
    auto* sink = static_cast<TMp4MemorySink*>(opaque);
    if (size < 0 || sink->failed) return AVERROR(EIO);
    const size_t end = size_t(sink->position) + size_t(size);
    try {
        if (end > sink->bytes.size()) sink->bytes.resize(end);
    } catch (const std::bad_alloc&) {
        // A C++ exception must not travel through libav's C frames, so it becomes an error code
        // here.
        sink->failed = true;
        return AVERROR(ENOMEM);
    }
    std::memcpy(sink->bytes.data() + sink->position, data, size_t(size));
    sink->position = int64_t(end);
    return size;
}

int64_t SinkSeek(void* opaque, int64_t offset, int whence) {
    auto* sink = static_cast<TMp4MemorySink*>(opaque);
    const int64_t size = int64_t(sink->bytes.size());
    // A query for the size, not a move: the position must stay as it is.
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            to = sink->position + offset;
            break;
        case SEEK_END:
            to = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (to < 0) return AVERROR(EINVAL);
    sink->position = to;
    return to;
}

// A new file can be made at path: its folder exists and takes files, and path is no folder.
int TargetError(const std::wstring& path) {
    const QFileInfo target(QString::fromStdWString(path));
    // A path that ends in a separator has an empty file name and counts as a folder.
    if (target.fileName().isEmpty() || target.isDir()) return AVERROR(EISDIR);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) return AVERROR(ENOENT);
    if (!folder.isWritable()) return AVERROR(EACCES);
    if (target.exists() && !target.isWritable()) return AVERROR(EACCES);
    return 0;
}

}  // namespace

struct CMP4Writer::TState {
    // Also runs on a half-built state: what Begin did not reach is still null, which the libav
    // free functions accept.
    ~TState() {
        sws_freeContext(scaler);
        av_frame_free(&bgra);
        av_frame_free(&yuv);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) {
                // Freeing the I/O context does not free its buffer. The pointer is read from the
                // context because libav may have replaced the block Begin gave it.
                av_freep(&format->pb->buffer);
                avio_context_free(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // The I/O context holds this member's address, so a TState must not move while it is open.
    TMp4MemorySink sink;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* bgra = nullptr;  // the padded input, even sides
    AVFrame* yuv = nullptr;
    AVPacket* packet = nullptr;
};

CMP4Writer::CMP4Writer() = default;

CMP4Writer::~CMP4Writer() {
    // A writer left open still puts its file in place, and the error is lost. Call Abandon first
    // when no file is wanted.
    Finish();
}

int CMP4Writer::EncodedWidth() const {
    // yuv420p halves the colour planes, so sides must be even: 5 gives 6 & ~1 = 6, and 4 gives 5 &
    // ~1 = 4.
    return (m_width + 1) & ~1;
}

int CMP4Writer::EncodedHeight() const {
    return (m_height + 1) & ~1;
}

int CMP4Writer::Fail(int64_t step, int code) {
    m_errorStep = step;
    Release();
    return code;
}

void CMP4Writer::Release() {
    m_state.reset();
}

int CMP4Writer::Begin(const wchar_t* path, int width, int height, int bitRate,
                      int framesPerSecond) {
    m_errorStep = 0;
    // Checked before anything changes, so a call with bad arguments leaves an earlier writer open.
    if (!path || !*path || width <= 0 || height <= 0 || bitRate <= 0 || framesPerSecond <= 0 ||
        width > kMaxSide || height > kMaxSide) {
        m_errorStep = kStepArguments;
        return AVERROR(EINVAL);
    }
    // A writer still open from an earlier Begin is finished first.
    Finish();
    // Stored only after Finish, which still needs the path and frame count of the earlier file.
    m_path = path;
    m_width = width;
    m_height = height;
    m_bitRate = bitRate;
    m_framesPerSecond = framesPerSecond;
    m_sampleTime = 0;
    m_frames = 0;
    m_finished = false;

    // libav's own notes (encoder statistics) stay off the program's error output.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return Fail(kStepEncoder, AVERROR_ENCODER_NOT_FOUND);
    // The file is first written in Finish, so a bad target would otherwise show only after all the
    // encoding.
    if (const int error = TargetError(m_path)) return Fail(kStepTarget, error);

    m_state = std::make_unique<TState>();
    TState& s = *m_state;
    int error = avformat_alloc_output_context2(&s.format, nullptr, "mp4", nullptr);
    if (error < 0 || !s.format) return Fail(kStepContainer, error < 0 ? error : AVERROR(ENOMEM));
    constexpr int kBlock = 1 << 16;
    auto* block = static_cast<unsigned char*>(av_malloc(kBlock));
    if (!block) return Fail(kStepContainer, AVERROR(ENOMEM));
    s.format->pb = avio_alloc_context(block, kBlock, 1, &s.sink, nullptr, SinkWrite, SinkSeek);
    if (!s.format->pb) {
        // The block belongs to the I/O context only once that exists; until then it is freed by
        // hand.
        av_free(block);
        return Fail(kStepContainer, AVERROR(ENOMEM));
    }
    s.format->pb->seekable = AVIO_SEEKABLE_NORMAL;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;

    s.stream = avformat_new_stream(s.format, nullptr);
    if (!s.stream) return Fail(kStepStream, AVERROR(ENOMEM));

    s.codec = avcodec_alloc_context3(h264);
    if (!s.codec) return Fail(kStepCodec, AVERROR(ENOMEM));
    s.codec->width = EncodedWidth();
    s.codec->height = EncodedHeight();
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame, which lets WriteFrame use the frame count as its time stamp.
    s.codec->time_base = AVRational{1, framesPerSecond};
    s.codec->framerate = AVRational{framesPerSecond, 1};
    s.codec->sample_aspect_ratio = AVRational{1, 1};
    s.codec->bit_rate = bitRate;
    s.codec->field_order = AV_FIELD_PROGRESSIVE;
    // Such a container keeps the codec's parameter sets in its header. The flag works only when
    // set before the encoder opens.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    error = avcodec_open2(s.codec, h264, nullptr);
    if (error < 0) return Fail(kStepCodec, error);

    error = avcodec_parameters_from_context(s.stream->codecpar, s.codec);
    if (error < 0) return Fail(kStepParameters, error);
    // Only a proposal: writing the header may choose another time base, which is why Drain
    // rescales.
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = s.codec->framerate;
    s.stream->r_frame_rate = s.codec->framerate;
    s.stream->sample_aspect_ratio = s.codec->sample_aspect_ratio;

    s.bgra = av_frame_alloc();
    s.yuv = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.bgra || !s.yuv || !s.packet) return Fail(kStepConverter, AVERROR(ENOMEM));
    s.bgra->format = AV_PIX_FMT_BGRA;
    s.yuv->format = AV_PIX_FMT_YUV420P;
    for (AVFrame* frame : {s.bgra, s.yuv}) {
        frame->width = EncodedWidth();
        frame->height = EncodedHeight();
        error = av_frame_get_buffer(frame, 0);
        if (error < 0) return Fail(kStepConverter, error);
    }
    s.scaler =
        sws_getContext(EncodedWidth(), EncodedHeight(), AV_PIX_FMT_BGRA, EncodedWidth(),
                       EncodedHeight(), AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s.scaler) return Fail(kStepConverter, AVERROR(ENOMEM));

    error = avformat_write_header(s.format, nullptr);
    if (error < 0) return Fail(kStepHeader, error);
    return 0;
}

// Moves every packet the encoder has ready into the file; flush drains it to the end.
int CMP4Writer::Drain(bool flush) {
    TState& s = *m_state;
    for (;;) {
        int error = avcodec_receive_packet(s.codec, s.packet);
        // EAGAIN means that the encoder wants more input. End of stream is a normal end only while
        // flushing.
        if (error == AVERROR(EAGAIN) || (flush && error == AVERROR_EOF)) return 0;
        if (error < 0) return error;
        // From frame ticks to the stream's: with 1/30 and 1/15360, time stamp 2 becomes 1024.
        av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        error = av_interleaved_write_frame(s.format, s.packet);
        av_packet_unref(s.packet);
        if (error < 0) return error;
    }
}

int CMP4Writer::WriteFrame(const void* pixels, ptrdiff_t rowBytes) {
    if (!m_state || m_finished) return AVERROR(EINVAL);
    const size_t rowSize = size_t(m_width) * 4;
    // Negative distances fail the check below, so bottom-up rows are not taken.
    if (rowBytes == 0) rowBytes = ptrdiff_t(rowSize);
    if (!pixels || rowBytes < ptrdiff_t(rowSize)) return AVERROR(EINVAL);
    TState& s = *m_state;
    // The encoder may still hold a reference to an earlier frame's buffers; writing into them
    // would change a queued picture.
    int error = av_frame_make_writable(s.bgra);
    if (error < 0) return error;
    error = av_frame_make_writable(s.yuv);
    if (error < 0) return error;

    // Rows go in top down; an odd last column and row are repeated into the padding.
    const auto* first = static_cast<const uint8_t*>(pixels);
    // A 5 x 3 picture is encoded as 6 x 4: row 3 repeats row 2, and pixel 5 of each row repeats
    // pixel 4.
    for (int y = 0; y < EncodedHeight(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(
            first + ptrdiff_t(y < m_height ? y : m_height - 1) * rowBytes);
        auto* to =
            reinterpret_cast<uint32_t*>(s.bgra->data[0] + ptrdiff_t(y) * s.bgra->linesize[0]);
        std::memcpy(to, from, rowSize);
        if (EncodedWidth() != m_width) to[m_width] = from[m_width - 1];
    }
    sws_scale(s.scaler, s.bgra->data, s.bgra->linesize, 0, EncodedHeight(), s.yuv->data,
              s.yuv->linesize);
    s.yuv->pts = m_frames;
    error = avcodec_send_frame(s.codec, s.yuv);
    if (error < 0) return error;
    // The frame is the encoder's now; time moves on even when muxing what it gave back fails.
    m_frames++;
    // Whole units only: 30 frames per second adds 333333 each time.
    m_sampleTime += kTimeUnits / m_framesPerSecond;
    return Drain(false);
}

int CMP4Writer::Finish() {
    if (m_finished || !m_state) {
        m_finished = true;
        return 0;
    }
    // Set before the work, so a failed Finish is not tried again.
    m_finished = true;
    m_finalisations++;
    TState& s = *m_state;
    // A null frame tells the encoder that no more input comes, and Drain can then run to the end
    // of stream.
    int error = avcodec_send_frame(s.codec, nullptr);
    if (error >= 0) error = Drain(true);
    // Called even after an encoder error, as the header was written; the first error is the one
    // returned.
    const int trailer = av_write_trailer(s.format);
    if (error >= 0) error = trailer;
    // Pushes what is left in the I/O buffer into the sink before its bytes are stored.
    if (error >= 0) avio_flush(s.format->pb);
    if (error >= 0 && s.sink.failed) error = AVERROR(ENOMEM);
    if (error >= 0 && m_frames == 0) error = AVERROR(EINVAL);  // a video needs a frame
    if (error >= 0 && !WriteFileAtomically(m_path, s.sink.bytes.data(), s.sink.bytes.size()))
        error = AVERROR(EIO);
    // Only now, because the bytes just stored live in the state.
    Release();
    return error;
}

void CMP4Writer::Abandon() {
    // Makes a later Finish, the destructor's included, return at once.
    m_finished = true;
    Release();
}

std::string Mp4ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // Codes libav does not know get a generic text, so the result is still readable.
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace neet

/*
 * Derives a picture's key and plot readouts, and turns a picture into little-endian bytes and
 * back. EncodePicture pushes the fields through Writer in a fixed order, the meters in every
 * picture and the plot only for the spectrum display; DecodePicture pulls them through Reader in
 * the same order and rejects values out of range. The two orders are one format: a field moved,
 * added or resized on one side must change on the other too.
 */
#include "log/EventPicture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kestal {

namespace {

// Flags byte of the encoding.
constexpr std::uint8_t FlagLost = 1;
constexpr std::uint8_t FlagSubtracted = 2;
constexpr std::uint8_t FlagMainShown = 4;
constexpr std::uint8_t FlagDynamicShown = 8;
constexpr std::uint8_t KnownFlags = FlagLost | FlagSubtracted | FlagMainShown | FlagDynamicShown;

// 24 bytes: record, start time, module, display, kinds, flags and three bytes of padding.
constexpr std::size_t KeyBytes = 8 + 8 + 1 + 1 + 2 + 1 + 3;
constexpr std::size_t MeterBytes = 6 * 4 + 4;
constexpr std::size_t WindowBytes = 2 + 1 + 1 + 2;

class Writer {
  public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    template <class T>
    void Put(T value) {
        using U = std::make_unsigned_t<T>;
        // Signed values go through their unsigned twin, so the shifts see the plain bit pattern:
        // an int32 of -2 is written FE FF FF FF.
        const U u = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void Bytes(const std::uint8_t* data, std::size_t n) { out_.insert(out_.end(), data, data + n); }

  private:
    std::vector<std::uint8_t>& out_;
};

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <class T>
    bool Get(T& value) {
        // at_ never passes size_, so this subtraction cannot wrap. On failure neither value nor
        // at_ changes.
        if (size_ - at_ < sizeof(T)) return false;
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<U>(static_cast<U>(data_[at_ + i]) << (8 * i));
        value = static_cast<T>(u);
        at_ += sizeof(T);
        return true;
    }
    bool Bytes(std::uint8_t* out, std::size_t n) {
        if (size_ - at_ < n) return false;
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool ValidSpan(int span) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, 96 & 95 is
    // 64 and fails.
    return span >= 1 && span <= 128 && (span & (span - 1)) == 0;
}

}  // namespace

PictureKey PictureKeyOf(const EventRecord& record, std::int64_t number) {
    PictureKey key;
    key.record = number;
    key.startTime = record.startTime;
    key.module = record.module;
    // A nonzero flag sets its bit, so DetectorAc with Gsm gives 4 | 16 = 20. Nine kinds fit the 16
    // bits.
    for (int k = 0; k < AlarmKindCount; ++k)
        if (record.alarmKinds[k]) key.kinds = static_cast<std::uint16_t>(key.kinds | (1u << k));
    return key;
}

double PictureMHz(const SpectrumPicture& s, int x) {
    // Start 0, span 128 and x 256 give code 32768, half of the 1130 MHz range, so 635 MHz.
    return (s.start + static_cast<double>(s.span) * x) * 1130.0 / 65536.0 + 70.0;
}

double PictureDb(const SpectrumPicture& s, int code) {
    // Codes above 190 read as 190, which is 50 dB at gain 1 and 12.5 dB at gain 4. A gain of 0
    // divides by 1.
    return std::min(code, 190) * 50.0 / 190.0 / (s.gain ? s.gain : 1);
}

int PicturePeak(const SpectrumPicture& s) {
    // With a margin of 511 no point was drawn; the cap keeps the index inside levels.
    int peak = std::min<int>(s.leftMargin + 1, PicturePoints - 1);
    for (int x = peak + 1; x < PicturePoints; ++x)
        if (s.levels[x] > s.levels[peak]) peak = x;
    return peak;
}

std::vector<std::uint8_t> EncodePicture(const EventPicture& p) {
    std::vector<std::uint8_t> out;
    // Room for the largest picture, 24 + 28 + 6 + 3 * 512 = 1594 bytes; one of the meters takes
    // 52.
    out.reserve(KeyBytes + MeterBytes + WindowBytes + 3 * PicturePoints);
    Writer w(out);
    const bool spectrum = p.display == PictureDisplay::Spectrum;
    const SpectrumPicture& s = p.spectrum;
    std::uint8_t flags = p.lost ? FlagLost : 0;
    // Set for a spectrum only, since DecodePicture refuses a meters picture that carries one of
    // these bits.
    if (spectrum) {
        if (s.subtracted) flags |= FlagSubtracted;
        if (s.mainShown) flags |= FlagMainShown;
        if (s.dynamicShown) flags |= FlagDynamicShown;
    }
    w.Put(p.key.record);
    w.Put(p.key.startTime);
    w.Put(p.key.module);
    w.Put(static_cast<std::uint8_t>(p.display));
    w.Put(p.key.kinds);
    w.Put(flags);
    for (int i = 0; i < 3; ++i) w.Put(std::uint8_t{0});
    const MeterPicture& m = p.meters;
    for (std::int32_t v : {m.levelDc, m.levelAc, m.thresholdDc, m.thresholdAc, m.levelScanner, m.levelZero})
        w.Put(v);
    for (std::uint8_t v : {m.dcCells, m.acCells, m.scannerCells, m.scale}) w.Put(v);
    if (!spectrum) return out;
    w.Put(s.start);
    w.Put(s.span);
    w.Put(s.gain);
    w.Put(s.leftMargin);
    w.Bytes(s.levels, PicturePoints);
    if (s.mainShown) w.Bytes(s.mainTemplate, PicturePoints);
    if (s.dynamicShown) w.Bytes(s.dynamicTemplate, PicturePoints);
    return out;
}

bool DecodePicture(const std::uint8_t* data, std::size_t size, EventPicture& p) {
    Reader r(data, size);
    // Reset first, so a template that is not in the bytes stays all zeros. After a false return p
    // may be partly filled.
    p = EventPicture{};
    std::uint8_t display = 0, flags = 0, pad[3];
    if (!r.Get(p.key.record) || !r.Get(p.key.startTime) || !r.Get(p.key.module) || !r.Get(display) ||
        !r.Get(p.key.kinds) || !r.Get(flags) || !r.Bytes(pad, 3))
        return false;
    if (p.key.record < 1 || p.key.module >= 32 || (flags & ~KnownFlags) != 0) return false;
    if (display != static_cast<std::uint8_t>(PictureDisplay::Meters) &&
        display != static_cast<std::uint8_t>(PictureDisplay::Spectrum))
        return false;
    p.display = static_cast<PictureDisplay>(display);
    p.lost = (flags & FlagLost) != 0;
    MeterPicture& m = p.meters;
    if (!r.Get(m.levelDc) || !r.Get(m.levelAc) || !r.Get(m.thresholdDc) || !r.Get(m.thresholdAc) ||
        !r.Get(m.levelScanner) || !r.Get(m.levelZero) || !r.Get(m.dcCells) || !r.Get(m.acCells) ||
        !r.Get(m.scannerCells) || !r.Get(m.scale))
        return false;
    if (m.scale == 0 || m.dcCells > m.scale || m.acCells > m.scale || m.scannerCells > m.scale) return false;
    if (p.display == PictureDisplay::Meters) return r.AtEnd() && (flags & ~FlagLost) == 0;
    SpectrumPicture& s = p.spectrum;
    s.subtracted = (flags & FlagSubtracted) != 0;
    s.mainShown = (flags & FlagMainShown) != 0;
    s.dynamicShown = (flags & FlagDynamicShown) != 0;
    if (!r.Get(s.start) || !r.Get(s.span) || !r.Get(s.gain) || !r.Get(s.leftMargin)) return false;
    if (!ValidSpan(s.span) || (s.gain != 1 && s.gain != 4) || s.leftMargin >= PicturePoints) return false;
    if (!r.Bytes(s.levels, PicturePoints)) return false;
    if (s.mainShown && !r.Bytes(s.mainTemplate, PicturePoints)) return false;
    if (s.dynamicShown && !r.Bytes(s.dynamicTemplate, PicturePoints)) return false;
    // Leftover bytes fail as well, so a template stored without its flag is not silently dropped.
    return r.AtEnd();
}

}  // namespace kestal

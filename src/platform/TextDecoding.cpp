// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextDecoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace platform {

#endif

namespace {

// Windows-1254 (Turkish) for 0x80 to 0xFF. It is Latin-1 from 0xA0 on except the six
// Turkish letters; undefined bytes keep their C1 value.
constexpr char16_t kHighHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, // 98-9F
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0-A7
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8-AF
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0-B7
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8-BF
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0-C7
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8-CF
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0-D7
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, // D8-DF
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0-E7
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8-EF
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0-F7
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF, // F8-FF
};

enum class Step { Complete, Incomplete, Invalid };

struct Utf8Result {
    Step step;
    int length; // bytes of the character when Complete
    char32_t codePoint;
};

// Reads the UTF-8 character at the start of [p, p + n), n > 0. Incomplete means every byte
// present fits a valid character but more are needed.
Utf8Result readUtf8(const unsigned char* p, qsizetype n)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return { Step::Complete, 1, lead };
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF above
    } else {
        return { Step::Invalid, 0, 0 };
    }
    for (int i = 1; i < length; ++i) {
        if (i >= n)
            return { Step::Incomplete, 0, 0 };
        const unsigned char c = p[i];
        if (c < low || c > high)
            return { Step::Invalid, 0, 0 };
        low = 0x80;
        high = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
    }
    return { Step::Complete, length, cp };
}

char16_t* putCodePoint(char16_t* out, char32_t cp)
{
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    return out;
}

// Widens the run of ASCII bytes at the start of p[0..n) and gives the number of bytes taken:
// sixteen at a time where the processor widens them in one step, else eight at a time while
// eight are ASCII. Pages are mostly ASCII: a byte at a time would cost more than receiving
// them. The output has room for n units, so a block may be widened whole and only its ASCII
// part kept.
qsizetype putAsciiRun(char16_t*& out, const unsigned char* p, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(sixteen, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(sixteen, zero));
        const int high = _mm_movemask_epi8(sixteen);
        if (high != 0) {
            const int ascii = __builtin_ctz(static_cast<unsigned>(high));
            out += ascii;
            return i + ascii;
        }
        out += 16;
    }
#endif
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, p + i, sizeof eight);
        if (eight & kHighBits)
            break;
        for (int k = 0; k < 8; ++k)
            out[k] = p[i + k];
        out += 8;
    }
    for (; i < n && p[i] < 0x80; ++i)
        *out++ = p[i];
    return i;
}

char16_t* putWindows1254(char16_t* out, const unsigned char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        *out++ = windows1254Char(p[i]);
    return out;
}

} // namespace

char16_t windows1254Char(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHighHalf[byte - 0x80];
}

QString fromWindows1254(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    putWindows1254(reinterpret_cast<char16_t*>(text.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return text;
}

QString StreamTextDecoder::decode(QByteArrayView bytes)
{
    // Every byte gives at most one UTF-16 unit (a 4-byte character gives two).
    QString text(mostUnits(bytes.size()), Qt::Uninitialized);
    text.truncate(decodeInto(reinterpret_cast<char16_t*>(text.data()), bytes));
    return text;
}

qsizetype StreamTextDecoder::decodeInto(char16_t* const begin, QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    char16_t* out = begin;
    qsizetype i = 0;

    if (heldCount_ > 0) {
        // Finish the character the previous piece ended in.
        unsigned char joined[4];
        std::copy(held_, held_ + heldCount_, joined);
        const int taken = static_cast<int>(std::min<qsizetype>(4 - heldCount_, n));
        std::copy(p, p + taken, joined + heldCount_);
        const Utf8Result r = readUtf8(joined, heldCount_ + taken);
        if (r.step == Step::Complete) {
            out = putCodePoint(out, r.codePoint);
            i = r.length - heldCount_;
            heldCount_ = 0;
        } else if (r.step == Step::Incomplete) {
            std::copy(joined, joined + heldCount_ + taken, held_);
            heldCount_ += taken;
            return 0;
        } else {
            encoding_ = Encoding::Windows1254;
            out = putWindows1254(out, held_, heldCount_);
            heldCount_ = 0;
        }
    }

    while (i < n && encoding_ == Encoding::Utf8) {
        if (p[i] < 0x80) {
            i += putAsciiRun(out, p + i, n - i);
            continue;
        }
        // Two bytes (every Turkish letter, most of Latin, Greek and Cyrillic), read here
        // without the general reader: the same rule as its own for that length.
        const unsigned char lead = p[i];
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        const Utf8Result r = readUtf8(p + i, n - i);
        if (r.step == Step::Complete) {
            out = putCodePoint(out, r.codePoint);
            i += r.length;
        } else if (r.step == Step::Incomplete) {
            heldCount_ = static_cast<int>(n - i);
            std::copy(p + i, p + n, held_);
            i = n;
        } else {
            encoding_ = Encoding::Windows1254;
        }
    }
    if (i < n)
        out = putWindows1254(out, p + i, n - i);
    return out - begin;
}

QString StreamTextDecoder::finish()
{
    QString rest;
    if (heldCount_ > 0)
        rest = fromWindows1254(QByteArrayView(reinterpret_cast<const char*>(held_), heldCount_));
    reset();
    return rest;
}

void StreamTextDecoder::reset()
{
    encoding_ = Encoding::Utf8;
    heldCount_ = 0;
}

QString decodeSystemText(QByteArrayView bytes)
{
    StreamTextDecoder decoder;
    QString text = decoder.decode(bytes);
    text += decoder.finish();
    return text;
}

} // namespace platform

#include "macro/value_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "macro/key_codes.h"
#include "platform/index.h"
#include "platform/text.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KX700_DIGITS_AVX2 1
#include <immintrin.h>
#else
#define KX700_DIGITS_AVX2 0
#endif

namespace kx700::macro {
namespace {

char* Put3(char* out, unsigned v) {
    out[0] = static_cast<char>('0' + v / 100);
    out[1] = static_cast<char>('0' + v / 10 % 10);
    out[2] = static_cast<char>('0' + v % 10);
    return out + 3;
}

void PutU16(std::array<std::uint8_t, kValueFields>& f, int at, std::uint16_t v) {
    f[U(at)] = static_cast<std::uint8_t>(v & 0xFF);
    f[U(at + 1)] = static_cast<std::uint8_t>(v >> 8);
}

template <typename Char>
int FieldAt(std::basic_string_view<Char> v, std::size_t k) {
    const std::size_t start = 3 * k;
    if (start >= v.size()) return 0;
    const std::size_t end = std::min(start + 3, v.size());
    std::size_t i = start;
    while (i < end && (v[i] == Char(' ') || v[i] == Char('\t'))) ++i;
    int value = 0;
    for (; i < end && v[i] >= Char('0') && v[i] <= Char('9'); ++i)
        value = value * 10 + static_cast<int>(v[i] - Char('0'));
    return value;
}

std::uint16_t U16(int low, int high) { return static_cast<std::uint16_t>((low + 256 * high) & 0xFFFF); }
std::uint8_t Low8(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The fields before the first event: name, run mode and the counts.
void SetHead(MacroRecord& r, const int* f) {
    for (int i = 0; i < kNameBytes; ++i) r.name[U(i)] = Low8(f[i]);
    r.runMode = Low8(f[20]);
    r.repeatCount = U16(f[21], f[22]);
    r.eventCount = U16(f[23], f[24]);
    r.moveCount = U16(f[25], f[26]);
    r.countF7 = U16(f[27], f[28]);
    r.cpiCount = U16(f[29], f[30]);
    r.countFA = U16(f[31], f[32]);
    r.ledCount = Low8(f[33]);
    r.countFB = Low8(f[34]);
}

// Event i from its eight fields.
void SetEvent(MacroRecord& r, int i, const int* f) {
    r.eventType[U(i)] = Low8(f[0]);
    r.eventCode[U(i)] = VkToUsage(Low8(f[1]));
    r.eventParam[U(i)] = {U16(f[2], f[3]), U16(f[4], f[5])};
    r.eventDelay[U(i)] = U16(f[6], f[7]);
}

// The record from field values; only the events and LED bytes with a field
// below `present` are read, the rest of `r` is left as it is.
void FromFields(const std::array<int, kValueFields>& f, std::size_t present, MacroRecord& r) {
    SetHead(r, f.data());
    for (int i = 0; i < kMaxEvents && U(kEventFieldsStart + 8 * i) < present; ++i)
        SetEvent(r, i, f.data() + U(kEventFieldsStart + 8 * i));
    for (int s = 0; s < kLedSlots; ++s)
        for (int b = 0; b < kLedSequenceBytes; ++b) {
            const std::size_t at = U(kLedFieldsStart + kLedSequenceBytes * s + b);
            if (at >= present) return;
            r.ledTable[U(s)].setByteAt(b, Low8(f[at]));
        }
}

// What a value of all zero fields gives: the start of every parse, so that a
// short value (the common case, and every damaged one) costs what it holds,
// not the whole 1815 fields.
const MacroRecord& ZeroFieldsRecord() {
    static const MacroRecord zero = [] {
        MacroRecord r;
        FromFields(std::array<int, kValueFields>{}, kValueFields, r);
        return r;
    }();
    return zero;
}

// Three digits, the field as the writer spells it; anything else takes the
// general reading (blanks, short fields, junk).
template <typename Char>
int FastFieldAt(std::basic_string_view<Char> v, std::size_t k) {
    const std::size_t start = 3 * k;
    if (start + 3 <= v.size()) {
        const auto a = static_cast<unsigned>(v[start] - Char('0'));
        const auto b = static_cast<unsigned>(v[start + 1] - Char('0'));
        const auto c = static_cast<unsigned>(v[start + 2] - Char('0'));
        if (a < 10 && b < 10 && c < 10) return static_cast<int>(a * 100 + b * 10 + c);
    }
    return FieldAt(v, k);
}

template <typename Char>
void Parse(std::basic_string_view<Char> v, MacroRecord& r) {
    const std::size_t fields = std::min<std::size_t>(kValueFields, (v.size() + 2) / 3);
    std::array<int, kValueFields> f{};
    for (std::size_t k = 0; k < fields; ++k) f[k] = FastFieldAt(v, k);
    r = ZeroFieldsRecord();
    FromFields(f, fields, r);
}

// Runs over the whole value without an early exit, so that the
// compiler can test many characters at a time.
bool IsAscii(std::string_view s) {
    unsigned char high = 0;
    for (char c : s) high = static_cast<unsigned char>(high | static_cast<unsigned char>(c));
    return high < 0x80;
}

static_assert(kEventFieldsStart + 8 * kMaxEvents == kLedFieldsStart);
static_assert(kLedFieldsStart + kLedSlots * kLedSequenceBytes == kValueFields);
static_assert(4 + 4 * kLedSteps == kLedSequenceBytes);

// Key code conversion without a call per event: the same table as
// VkToUsage, copied once.
const std::array<std::uint8_t, 256>& UsageOfVk() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned vk = 0; vk < t.size(); ++vk) t[vk] = VkToUsage(static_cast<std::uint8_t>(vk));
        return t;
    }();
    return table;
}

// 0..999 each: a 16-bit number keeps what a two-byte field needs.
using FieldNumbers = std::array<std::uint16_t, kValueFields>;

// Fields [from, kValueFields) of a whole value; false when one of their
// characters is not a digit.
bool DigitFields(const unsigned char* p, std::size_t from, FieldNumbers& f) {
    unsigned other = 0;
    for (std::size_t k = from; k < f.size(); ++k) {
        const unsigned char* const d = p + 3 * k;
        const unsigned a = d[0] - 48u, b = d[1] - 48u, c = d[2] - 48u;
        other |= static_cast<unsigned>(a > 9) | static_cast<unsigned>(b > 9) | static_cast<unsigned>(c > 9);
        f[k] = static_cast<std::uint16_t>(a * 100 + b * 10 + c);
    }
    return other == 0;
}

#if KX700_DIGITS_AVX2
// Sixteen fields (48 characters) per step, eight in each half: the hundreds
// and tens of each field are gathered into byte pairs and weighed in one
// multiply-add, the units follow in 16-bit lanes. Only whole groups are
// read, so nothing past the 5445 characters is touched. Whether all were
// digits is kept on the way (the largest character less '0'), not in a
// pass of its own.
__attribute__((target("avx2"))) __m256i LoadHalves(const unsigned char* low, const unsigned char* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) bool DigitFieldsAvx2(const unsigned char* p, FieldNumbers& f) {
    const __m256i zero = _mm256_set1_epi8('0');
    // In each half, field k's characters are 3k..3k+2; fields 5-7 come from
    // the second load, which starts 8 characters later. -1 gives a zero byte.
    const __m256i firstTwoLo =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1));
    const __m256i firstTwoHi =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14));
    const __m256i lastLo =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1));
    const __m256i lastHi =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1));
    const __m256i tensUnits = _mm256_set1_epi16(0x010A);  // bytes 10, 1
    const __m256i ten = _mm256_set1_epi16(10);
    __m256i largest = _mm256_setzero_si256();
    constexpr std::size_t kGroups = kValueFields / 16;
    for (std::size_t g = 0; g < kGroups; ++g) {
        const unsigned char* const d = p + 48 * g;
        const __m256i lo = _mm256_sub_epi8(LoadHalves(d, d + 24), zero);
        const __m256i hi = _mm256_sub_epi8(LoadHalves(d + 8, d + 32), zero);
        largest = _mm256_max_epu8(largest, _mm256_max_epu8(lo, hi));
        const __m256i pairs = _mm256_or_si256(_mm256_shuffle_epi8(lo, firstTwoLo), _mm256_shuffle_epi8(hi, firstTwoHi));
        const __m256i last = _mm256_or_si256(_mm256_shuffle_epi8(lo, lastLo), _mm256_shuffle_epi8(hi, lastHi));
        const __m256i firstTwo = _mm256_maddubs_epi16(pairs, tensUnits);
        const __m256i value = _mm256_add_epi16(_mm256_mullo_epi16(firstTwo, ten), last);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(f.data() + 16 * g), value);
    }
    const __m256i nine = _mm256_set1_epi8(9);
    const bool digits = _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(largest, nine), nine)) == -1;
    return DigitFields(p, 16 * kGroups, f) && digits;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// A whole value of digits only, as the writer makes it, straight into `r`.
// Every field is converted first, the record is then filled from the
// numbers. Skipping the all-zero events and light sequences saves little
// once the digits cost this little, and costs a branch per event.
bool ParseWholeDigits(std::string_view v, MacroRecord& r) {
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    FieldNumbers f;
#if KX700_DIGITS_AVX2
    const bool digits = HasAvx2() ? DigitFieldsAvx2(p, f) : DigitFields(p, 0, f);
#else
    const bool digits = DigitFields(p, 0, f);
#endif
    if (!digits) return false;
    std::array<int, kEventFieldsStart> head;
    for (std::size_t k = 0; k < head.size(); ++k) head[k] = f[k];
    SetHead(r, head.data());
    const std::array<std::uint8_t, 256>& usage = UsageOfVk();
    for (std::size_t i = 0; i < kMaxEvents; ++i) {
        const std::uint16_t* const e = f.data() + kEventFieldsStart + 8 * i;
        r.eventType[i] = Low8(e[0]);
        r.eventCode[i] = usage[Low8(e[1])];
        r.eventParam[i] = {U16(e[2], e[3]), U16(e[4], e[5])};
        r.eventDelay[i] = U16(e[6], e[7]);
    }
    // A light sequence's bytes are its fields in order (see setByteAt).
    static_assert(std::is_trivially_copyable_v<LedSequence>);
    for (std::size_t s = 0; s < kLedSlots; ++s) {
        const std::uint16_t* const l = f.data() + kLedFieldsStart + kLedSequenceBytes * s;
        std::array<std::uint8_t, kLedSequenceBytes> bytes;
        for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = Low8(l[b]);
        std::memcpy(&r.ledTable[s], bytes.data(), bytes.size());
    }
    r.auxTable = {};
    return true;
}

// A value of digits only, as the writer makes it: every whole field straight
// from its three digits in one pass, a short last one the general way.
// False, with `r` untouched, when a character is not a digit (the general
// reading handles it).
bool ParseDigits(std::string_view v, MacroRecord& r) {
    if (v.size() >= static_cast<std::size_t>(kValueChars)) return ParseWholeDigits(v, r);
    const std::size_t fields = std::min<std::size_t>(kValueFields, (v.size() + 2) / 3);
    const std::size_t whole = std::min(fields, v.size() / 3);
    std::array<int, kValueFields> f;
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    unsigned other = 0;
    for (std::size_t k = 0; k < whole; ++k, p += 3) {
        const unsigned a = p[0] - 48u, b = p[1] - 48u, c = p[2] - 48u;
        other |= static_cast<unsigned>(a > 9) | static_cast<unsigned>(b > 9) | static_cast<unsigned>(c > 9);
        f[k] = static_cast<int>(a * 100 + b * 10 + c);
    }
    for (std::size_t k = whole; k < fields; ++k) {
        const std::size_t start = 3 * k;
        for (std::size_t i = start; i < v.size(); ++i) other |= static_cast<unsigned>(v[i] < '0' || v[i] > '9');
        f[k] = FieldAt(v, k);
    }
    if (other != 0) return false;
    for (std::size_t k = fields; k < kValueFields; ++k) f[k] = 0;
    r = ZeroFieldsRecord();
    FromFields(f, fields, r);
    return true;
}

}  // namespace

std::string FormatMacroValue(const MacroRecord& r) {
    std::array<std::uint8_t, kValueFields> f{};
    for (int i = 0; i < kNameBytes; ++i) f[U(i)] = r.name[U(i)];
    f[20] = r.runMode;
    PutU16(f, 21, r.repeatCount);
    PutU16(f, 23, r.eventCount);
    PutU16(f, 25, r.moveCount);
    PutU16(f, 27, r.countF7);
    PutU16(f, 29, r.cpiCount);
    PutU16(f, 31, r.countFA);
    f[33] = r.ledCount;
    f[34] = r.countFB;
    for (int i = 0; i < kMaxEvents; ++i) {
        const int at = kEventFieldsStart + 8 * i;
        f[U(at)] = r.eventType[U(i)];
        f[U(at + 1)] = UsageToVk(r.eventCode[U(i)]);
        PutU16(f, at + 2, r.eventParam[U(i)].x);
        PutU16(f, at + 4, r.eventParam[U(i)].y);
        PutU16(f, at + 6, r.eventDelay[U(i)]);
    }
    for (int s = 0; s < kLedSlots; ++s)
        for (int b = 0; b < kLedSequenceBytes; ++b)
            f[U(kLedFieldsStart + kLedSequenceBytes * s + b)] = r.ledTable[U(s)].byteAt(b);

    std::string out(kValueChars, '0');
    char* p = out.data();
    for (std::uint8_t b : f) p = Put3(p, b);
    return out;
}

void ParseMacroValue(std::string_view value, MacroRecord& out) {
    // Positions count UTF-16 code units, as the file reader's buffer does;
    // only junk holds anything but ASCII, so the common case stays bytes.
    if (ParseDigits(value, out)) return;
    if (IsAscii(value)) return Parse(value, out);
    const std::u16string wide = text::Utf8ToUtf16(value);
    Parse(std::u16string_view(wide), out);
}

MacroRecord ParseMacroValue(std::string_view value) {
    MacroRecord r;
    ParseMacroValue(value, r);
    return r;
}

}  // namespace kx700::macro

namespace kx700::macro {

std::string ParseMacroName(std::string_view value) {
    // The name fields are the first 60 characters; cutting there parses the
    // same. Junk with non-ASCII text takes the full path.
    if (IsAscii(value)) value = value.substr(0, std::min<std::size_t>(value.size(), U(3 * kNameBytes)));
    return MacroName(ParseMacroValue(value));
}

}  // namespace kx700::macro

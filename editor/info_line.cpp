#include "info_line.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace hzui {

namespace {

// Reads the line the way sscanf reads "%d %f %f %f %d %f %f %f %u %d %n" in the
// "C" locale. sscanf itself follows the process's numeric locale, which a host
// may have switched to one with a decimal comma; the plug-in writes the line in
// the classic locale, so the editor must read it in that one too, or every
// line holding a fraction would be dropped.
class ClassicScanner {
public:
    explicit ClassicScanner(const char* text) : begin_(text), pos_(text), end_(text + std::strlen(text)) {}

    // White space as the "C" locale's isspace has it.
    void skipSpace()
    {
        while (pos_ < end_ && (*pos_ == ' ' || (*pos_ >= '\t' && *pos_ <= '\r')))
            ++pos_;
    }

    // %d: optional sign and decimal digits.
    bool readInt(int32_t& out)
    {
        skipSpace();
        const char* p = pos_;
        const bool negative = readSign(p);
        uint32_t magnitude = 0;
        if (!readDigits(p, magnitude))
            return false;
        const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        if (magnitude > limit)
            return false;
        out = negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
        pos_ = p;
        return true;
    }

    // %u: optional sign and decimal digits; a minus sign negates modulo 2^32.
    bool readUnsigned(uint32_t& out)
    {
        skipSpace();
        const char* p = pos_;
        const bool negative = readSign(p);
        uint32_t magnitude = 0;
        if (!readDigits(p, magnitude))
            return false;
        out = negative ? 0u - magnitude : magnitude;
        pos_ = p;
        return true;
    }

    // %f: optional sign, then a decimal or hexadecimal number, an infinity or
    // a NaN. Beyond a float's range it reads as infinity or zero, as strtof
    // gives it.
    bool readFloat(float& out)
    {
        skipSpace();
        const char* p = pos_;
        const bool negative = readSign(p);
        if (p < end_ && *p == '-')
            return false; // from_chars would take a second sign

        std::chars_format format = std::chars_format::general;
        const char* digits = p;
        if (end_ - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            format = std::chars_format::hex;
            digits = p + 2;
        }
        float value = 0.0f;
        std::from_chars_result r = std::from_chars(digits, end_, value, format);
        if (r.ec == std::errc::invalid_argument && format == std::chars_format::hex) {
            // "0x" not followed by a hexadecimal number: only the 0 is read.
            format = std::chars_format::general;
            digits = p;
            r = std::from_chars(digits, end_, value, format);
        }
        if (r.ec == std::errc::invalid_argument)
            return false;
        if (r.ec == std::errc::result_out_of_range)
            value = outOfRangeValue(digits, r.ptr, format);

        out = negative ? -value : value;
        pos_ = r.ptr;
        return true;
    }

    int offset() const { return static_cast<int>(pos_ - begin_); }

private:
    bool readSign(const char*& p) const
    {
        if (p < end_ && (*p == '+' || *p == '-'))
            return *p++ == '-';
        return false;
    }

    bool readDigits(const char*& p, uint32_t& magnitude) const
    {
        if (p == end_ || *p < '0' || *p > '9')
            return false; // also refuses a second sign
        const std::from_chars_result r = std::from_chars(p, end_, magnitude, 10);
        if (r.ec != std::errc())
            return false; // a number beyond 32 bits does not fit the field
        p = r.ptr;
        return true;
    }

    // A number outside a float's range: the nearest float through a double,
    // or, beyond a double's range too, zero for a negative exponent and
    // infinity otherwise.
    static float outOfRangeValue(const char* first, const char* last, std::chars_format format)
    {
        double wide = 0.0;
        if (std::from_chars(first, last, wide, format).ec == std::errc())
            return static_cast<float>(wide);
        const char marker = format == std::chars_format::hex ? 'p' : 'e';
        for (const char* c = first; c + 1 < last; ++c)
            if ((*c == marker || *c == marker - ('a' - 'A')) && c[1] == '-')
                return 0.0f;
        return std::numeric_limits<float>::infinity();
    }

    const char* begin_;
    const char* pos_;
    const char* end_;
};

} // namespace

bool readInfoLine(const char* text, InfoLine& out)
{
    if (text == nullptr)
        return false;

    InfoLine line;
    ClassicScanner scan(text);
    if (!(scan.readInt(line.status) && scan.readFloat(line.progress) && scan.readFloat(line.duration) &&
          scan.readFloat(line.position) && scan.readInt(line.dirty) && scan.readFloat(line.start) &&
          scan.readFloat(line.end) && scan.readFloat(line.sourceBpm) && scan.readUnsigned(line.analysisCount) &&
          scan.readInt(line.analysisOk)))
        return false;
    scan.skipSpace();
    line.messageOffset = scan.offset();

    const std::size_t length = std::strlen(text);
    const std::size_t offset = static_cast<std::size_t>(line.messageOffset);
    const std::size_t take = length - offset < kInfoMessageMaxBytes ? length - offset : kInfoMessageMaxBytes;
    line.message.assign(text + offset, take);

    out = line;
    return true;
}

} // namespace hzui

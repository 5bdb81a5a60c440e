/*
 * Draws the picture host's small pictures in code. encodeGif writes a GIF89a stream from frames of
 * palette indices, using an LZW stream that sends only literal codes and so never needs a code
 * table. richLevelAnimation draws the rich-level badge frames; richLevelGif encodes all of them,
 * and richLevelPixels turns the last one into RGBA. starIconPixels and avatarPixels write RGBA
 * directly, sampling each pixel 4 x 4 for soft edges. digitPixel is the shared 3 x 5 digit font
 * and shade lightens or darkens a colour.
 */
#include "gifpicture.h"

#include <QString>

#include <cmath>

namespace devserver {

namespace {

// Literal codes are written 9 bits wide; a clear code comes often enough that
// the decoder's table never grows past that width.
constexpr int kMinCodeSize = 8;
// Codes 0 to 255 are the literal indices, 256 clears the table and 257 ends the data.
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kEndCode = kClearCode + 1;
constexpr int kCodeWidth = kMinCodeSize + 1;
// After a clear the decoder adds one table entry per later code, starting at 258; 128 literals add
// 127 entries, up to code 385, still below 512, so every code stays 9 bits.
constexpr int kLiteralsPerClear = 128;

// GIF header fields are 16-bit little-endian; bits above 16 are dropped.
void appendLe16(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Packs 9-bit codes least significant bit first, as GIF LZW data is read: each code goes above the
// pending bits and whole bytes are moved out, so fewer than 8 bits are pending between writes and
// the buffer never holds more than 16.
class BitWriter
{
public:
    void write(int code)
    {
        m_buffer |= quint32(code) << m_bits;
        m_bits += kCodeWidth;
        while (m_bits >= 8) {
            m_bytes.append(char(m_buffer & 0xff));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }
    // Flushes the last partial byte, its unused high bits zero.
    QByteArray finish()
    {
        if (m_bits > 0)
            m_bytes.append(char(m_buffer & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_buffer = 0;
    int m_bits = 0;
};

// Every index becomes its own literal code, with a clear before indices 0, 128, 256 and so on; 300
// indices give three clears. The result is the minimum code size byte, the packed codes and a
// zero-length terminator block. Empty input still writes the end code.
QByteArray lzwData(const QByteArray &indices)
{
    BitWriter bits;
    for (int i = 0; i < indices.size(); ++i) {
        if (i % kLiteralsPerClear == 0)
            bits.write(kClearCode);
        bits.write(quint8(indices.at(i)));
    }
    bits.write(kEndCode);
    const QByteArray packed = bits.finish();
    QByteArray out;
    out.append(char(kMinCodeSize));
    // GIF data sub-blocks hold at most 255 bytes, each behind a length byte: 600 packed bytes go
    // out as 255, 255 and 90.
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    return out;
}

// Digits 0 to 9 in a 3 x 5 grid, one row per three bits.
constexpr quint16 kDigits[10]
        = {0x7b6f, 0x2c97, 0x73e7, 0x73cf, 0x5bc9, 0x79cf, 0x79ef, 0x7249, 0x7bef, 0x7bcf};

// Bit 14 is the top-left cell; each row takes three bits from high to low, left to right. x must
// be 0 to 2, y 0 to 4 and digit 0 to 9.
bool digitPixel(int digit, int x, int y)
{
    const int bit = 14 - (y * 3 + x);
    return (kDigits[digit] >> bit) & 1;
}

// Plate colours by tier: commoner, the ten fortunes, the nobles, the gods.
quint32 tierColour(int level)
{
    // Tiers: levels up to 0, 1 to 5, 6 to 10, 11 to 22, and above 22.
    if (level <= 0)
        return 0x8a8f9c;
    if (level <= 10)
        return level <= 5 ? 0x3aa35b : 0x2f86d6;
    if (level <= 22)
        return 0x8a4fd8;
    return 0xe0902c;
}

// A positive percent moves each channel that share of the way to 255, a negative one toward 0: a
// channel of 100 gives 177 at +50 and 55 at -45.
quint32 shade(quint32 rgb, int percent)
{
    const auto channel = [&](int shift) {
        const int c = int((rgb >> shift) & 0xff);
        const int v = percent >= 0 ? c + (255 - c) * percent / 100 : c * (100 + percent) / 100;
        return quint32(qBound(0, v, 255)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

} // namespace

// Writes the header, the screen size, a 256-colour global table, the looping extension, then per
// frame a graphic control block and a full-size image at 0,0 with its LZW data, then the trailer.
// Palette entries past 256 are ignored; each frame should hold width * height indices.
QByteArray encodeGif(const GifAnimation &a)
{
    QByteArray out("GIF89a");
    appendLe16(out, a.width);
    appendLe16(out, a.height);
    out.append(char(0xf7)); // global table of 256 colours, 8-bit colour resolution
    out.append('\0'); // background: index 0
    out.append('\0');
    // A palette shorter than 256 is padded with black.
    for (int i = 0; i < 256; ++i) {
        const quint32 rgb = i < a.palette.size() ? a.palette.at(i) : 0;
        out.append(char((rgb >> 16) & 0xff));
        out.append(char((rgb >> 8) & 0xff));
        out.append(char(rgb & 0xff));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QByteArray &frame : a.frames) {
        out.append("\x21\xf9\x04", 3);
        out.append(char(0x09)); // restore to background, index 0 transparent
        // Every frame shares the one delay.
        appendLe16(out, a.delayCentiseconds);
        // Transparent colour index 0, then the block terminator.
        out.append('\0');
        out.append('\0');
        out.append(char(0x2c));
        appendLe16(out, 0);
        appendLe16(out, 0);
        appendLe16(out, a.width);
        appendLe16(out, a.height);
        // No local colour table, not interlaced.
        out.append('\0');
        out.append(lzwData(frame));
    }
    out.append(char(0x3b));
    return out;
}

namespace {

// Each frame is a rounded plate whose colours come from the level's tier, with a diamond and the
// clamped level number in Ink and a diagonal shine band that moves from frame to frame.
GifAnimation richLevelAnimation(int level)
{
    enum : char { Clear, Border, Plate, Upper, Shine, Ink };
    constexpr int kWidth = kRichLevelWidth, kHeight = kRichLevelHeight;
    constexpr int kRadius = 5, kScale = 2, kFrames = 10;
    const quint32 base = tierColour(level);

    GifAnimation a;
    a.width = kWidth;
    a.height = kHeight;
    a.delayCentiseconds = 9;
    // Entries follow the enum order: Clear, Border, Plate, Upper, Shine, Ink.
    a.palette = {0x000000, shade(base, -45), base, shade(base, 22), shade(base, 65), 0xffffff};

    // Clamped to 0 to 99, so one or two digits.
    const QString number = QString::number(qBound(0, level, 99));
    // Three scaled columns per digit plus a one-column gap between digits: two digits take 2 * 6 +
    // 2 = 14 pixels, one takes 6.
    const int textWidth = number.size() * 3 * kScale + (number.size() - 1) * kScale;
    // A small diamond on the left, the number beside it.
    const int diamondX = 6, textX = qMax(15, (kWidth + 9 - textWidth) / 2);
    // (18 - 10) / 2 = 4.
    const int textY = (kHeight - 5 * kScale) / 2;

    // Rounded-rectangle test: cx and cy are the distances past a corner circle's centre, zero
    // along the straight sides. Points off the grid, such as x = -1 (cx = 6), fall outside, which
    // gives the border test its outer edge.
    const auto inside = [&](int x, int y) {
        const int cx = x < kRadius ? kRadius - x
                                   : (x >= kWidth - kRadius ? x - (kWidth - kRadius - 1) : 0);
        const int cy = y < kRadius ? kRadius - y
                                   : (y >= kHeight - kRadius ? y - (kHeight - kRadius - 1) : 0);
        return cx * cx + cy * cy <= kRadius * kRadius;
    };
    // Each digit cell is 4 * kScale = 8 pixels wide; only its first three scaled columns carry
    // ink, the fourth is the gap.
    const auto ink = [&](int x, int y) {
        if (qAbs(x - diamondX) + qAbs(y - kHeight / 2) <= 3)
            return true;
        const int dx = x - textX, dy = y - textY;
        if (dx < 0 || dy < 0 || dy >= 5 * kScale || dx >= textWidth)
            return false;
        // dx = 9 gives cell 1 and column (9 % 8) / 2 = 0.
        const int cell = dx / (4 * kScale), within = (dx % (4 * kScale)) / kScale;
        return within < 3 && digitPixel(number.at(cell).digitValue(), within, dy / kScale);
    };

    for (int f = 0; f < kFrames; ++f) {
        // The shine's diagonal band runs from left of the plate to past its
        // right edge, then rests for a few frames.
        const int band = -8 + f * (kWidth + 16) / (kFrames - 3);
        QByteArray frame(kWidth * kHeight, Clear);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!inside(x, y))
                    continue;
                // Priority: Upper or Plate, then Shine, then Border over all, else Ink, so ink
                // covers the shine.
                char c = y < kHeight / 2 ? Upper : Plate;
                const int diagonal = x + y / 2;
                if (f < kFrames - 3 && diagonal >= band && diagonal < band + 5)
                    c = Shine;
                // Pixels with any of the four neighbours outside the plate form a one-pixel
                // outline.
                if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1)
                    || !inside(x, y + 1))
                    c = Border;
                else if (ink(x, y))
                    c = Ink;
                frame[y * kWidth + x] = c;
            }
        }
        a.frames.append(frame);
    }
    return a;
}

} // namespace

QByteArray richLevelGif(int level)
{
    return encodeGif(richLevelAnimation(level));
}

QByteArray richLevelPixels(int level)
{
    // The resting last frame, without the shine; index 0 stays transparent.
    const GifAnimation a = richLevelAnimation(level);
    // The last frame has f = 9, past the shine frames.
    const QByteArray &frame = a.frames.last();
    // 40 * 18 * 4 = 2880 bytes; transparent pixels stay all zero.
    QByteArray rgba(frame.size() * 4, '\0');
    for (int i = 0; i < frame.size(); ++i) {
        const int index = quint8(frame.at(i));
        if (index == 0)
            continue;
        const quint32 rgb = a.palette.at(index);
        rgba[4 * i] = char((rgb >> 16) & 0xff);
        rgba[4 * i + 1] = char((rgb >> 8) & 0xff);
        rgba[4 * i + 2] = char(rgb & 0xff);
        rgba[4 * i + 3] = char(0xff);
    }
    return rgba;
}

namespace {

// Star plates: pink for the first levels, then orange, then purple.
quint32 starColour(int level)
{
    // Levels up to 3, 4 to 6, and above 6.
    if (level <= 3)
        return 0xe8508a;
    if (level <= 6)
        return 0xf07a2a;
    return 0x8a4fd8;
}

// Whether a point lies inside the five-pointed star around (cx, cy).
bool inStar(double x, double y, double cx, double cy, double outer, double inner)
{
    // The ten corners alternate outer and inner radius, every 36 degrees from straight up; the
    // even-odd ray test then flips for each edge crossed to the right of the point. The division
    // runs only when the edge's two ends lie on opposite sides of y, so it never divides by zero.
    constexpr double kPi = 3.14159265358979323846;
    double px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -kPi / 2 + i * kPi / 5;
        px[i] = cx + r * std::cos(a);
        py[i] = cy + r * std::sin(a);
    }
    bool in = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        if ((py[i] > y) != (py[j] > y)
            && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
            in = !in;
    }
    return in;
}

} // namespace

QByteArray starIconPixels(int level)
{
    constexpr int kW = kStarIconWidth, kH = kStarIconHeight, kRadius = 6, kSamples = 4;
    const quint32 plate = starColour(level);
    const quint32 upper = shade(plate, 18), border = shade(plate, -40);
    const QString number = QString::number(qBound(0, level, 99));
    // Four pixels per digit less the trailing gap: two digits take 7.
    const int textWidth = number.size() * 4 - 1;
    // Centred right of the star: two digits start at 17 + (32 - 19 - 7) / 2 = 20, one at 22; textY
    // is (17 - 5) / 2 = 6.
    const int textX = 17 + (kW - 19 - textWidth) / 2, textY = (kH - 5) / 2;

    // The same rounded-rectangle test on real coordinates, corner circles of radius 6.
    const auto insidePlate = [&](double x, double y) {
        const double cx = x < kRadius ? kRadius - x : (x > kW - kRadius ? x - (kW - kRadius) : 0);
        const double cy = y < kRadius ? kRadius - y : (y > kH - kRadius ? y - (kH - kRadius) : 0);
        return cx * cx + cy * cy <= kRadius * kRadius;
    };
    const auto digitInk = [&](int x, int y) {
        const int dx = x - textX, dy = y - textY;
        // Column 3 of each four-pixel cell is the gap between digits.
        if (dx < 0 || dy < 0 || dy >= 5 || dx >= textWidth || dx % 4 == 3)
            return false;
        return digitPixel(number.at(dx / 4).digitValue(), dx % 4, dy);
    };

    QByteArray out(kW * kH * 4, '\0');
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Four by four samples a pixel: soft edges on plate and star.
            int plateHits = 0, starHits = 0, edgeHits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double fx = x + (sx + 0.5) / kSamples, fy = y + (sy + 0.5) / kSamples;
                    if (!insidePlate(fx, fy))
                        continue;
                    ++plateHits;
                    if (!insidePlate(fx - 1, fy) || !insidePlate(fx + 1, fy)
                        || !insidePlate(fx, fy - 1) || !insidePlate(fx, fy + 1))
                        ++edgeHits;
                    // The star is centred at (9, 9) with radii 7.2 and 2.9.
                    if (inStar(fx, fy, 9.0, 9.0, 7.2, 2.9))
                        ++starHits;
                }
            }
            if (plateHits == 0)
                continue;
            const int total = kSamples * kSamples;
            quint32 rgb = y < kH / 2 ? upper : plate;
            // Border when more than half the covered samples lie within one pixel of the plate's
            // edge.
            if (edgeHits * 2 > plateHits)
                rgb = border;
            // Digit ink is chosen per pixel, not per sample, and the star is still blended over it
            // below.
            if (digitInk(x, y))
                rgb = 0xffffff;
            // Blend the gold star over the plate by its coverage.
            const quint32 gold = y < 8 ? 0xffe066 : 0xffc21a;
            const auto mix = [&](int shift) {
                const int a = int((rgb >> shift) & 0xff), b = int((gold >> shift) & 0xff);
                // plateHits is never zero here; 16 plate samples with 4 in the star give three
                // parts plate colour to one part gold.
                return char((a * (plateHits - starHits) + b * starHits) / plateHits);
            };
            char *px = out.data() + (y * kW + x) * 4;
            px[0] = mix(16);
            px[1] = mix(8);
            px[2] = mix(0);
            // Alpha follows plate coverage: 8 of 16 samples give 127.
            px[3] = char(255 * plateHits / total);
        }
    }
    return out;
}

QByteArray avatarPixels(int size, quint32 ground)
{
    constexpr int kSamples = 4;
    // A soft ground, a lighter figure.
    const quint32 back = shade(ground, 25), figure = shade(ground, 80);
    const double s = size;
    const auto inFigure = [&](double x, double y) {
        const double hx = (x - s / 2) / (s * 0.19), hy = (y - s * 0.40) / (s * 0.19);
        const double bx = (x - s / 2) / (s * 0.34), by = (y - s * 0.98) / (s * 0.34);
        return hx * hx + hy * hy <= 1.0 || (by * by + bx * bx <= 1.0 && y <= s);
    };
    QByteArray out(size * size * 4, '\0');
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inFigure(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
            }
            const int total = kSamples * kSamples;
            const auto mix = [&](int shift) {
                const int a = int((back >> shift) & 0xff), b = int((figure >> shift) & 0xff);
                // Blends the lighter figure over the ground by the share of the 16 samples it
                // covers.
                return char((a * (total - hits) + b * hits) / total);
            };
            char *px = out.data() + (y * size + x) * 4;
            px[0] = mix(16);
            px[1] = mix(8);
            px[2] = mix(0);
            px[3] = char(0xff);
        }
    }
    return out;
}

} // namespace devserver

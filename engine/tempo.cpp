// SPDX-License-Identifier: GPL-3.0-or-later
// Tempo estimate: a three-band onset curve (one value per 5 ms hop), cleaned
// against its local mean, then the beat period is the autocorrelation lag with
// the best score under a log-normal tempo prior, refined by a parabola.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/cancel.h"
#include "engine/selection.h"

namespace ensemble {

namespace {

// estimateBpm rejects fragments under two seconds, builds the onset curve, rejects near-silence
// using the energy total from that same pass, then cleans the curve in place before scanning lags
// between 240 and 30 BPM. Each lag's normalised autocorrelation is weighted by the prior, and the
// best lag is refined between its neighbours; kAmbiguous is thrown when no lag scores at least
// 0.2.
const char* const kAmbiguous =
    "BPM ambiguo: no hay pulsos claros. Prueba otro fragmento o indica BPM manualmente.";

// These are per-channel states of two one-pole low-pass filters. The three bands are the slow
// output, the difference of the two outputs, and the input minus the fast output.
struct BandFilter {
    double y180 = 0.0;
    double y2400 = 0.0;
};

// One onset value per hop; also returns the total energy of every sample.
std::vector<double> onsetCurve(const Audio& fragment, uint32_t hop, double& total,
                               const std::atomic<bool>* cancel)
{
    const double rate = static_cast<double>(fragment.sampleRate);
    // Both are exp(-k / rate) smoothing factors. The larger constant gives the smaller factor, so
    // y2400 follows the input faster than y180.
    const double aLow = std::exp(-1130.9733552923256 / rate);
    const double aMid = std::exp(-15079.644737231007 / rate);
    const uint64_t frames = fragment.frames();
    const float* samples = fragment.samples.data();

    BandFilter filters[2];
    double levels[3] = {0.0, 0.0, 0.0};
    double previous[3] = {0.0, 0.0, 0.0};
    total = 0.0;

    std::vector<double> curve;
    curve.reserve(static_cast<size_t>(frames / hop + 1));
    for (uint64_t pos = 0; pos < frames; pos += hop) {
        throwIfCancelled(cancel);
        const uint64_t count = std::min<uint64_t>(hop, frames - pos);
        double sums[3] = {0.0, 0.0, 0.0};
        for (uint64_t f = pos; f < pos + count; ++f) {
            for (int c = 0; c < 2; ++c) {
                const double x = static_cast<double>(samples[2 * f + static_cast<uint64_t>(c)]);
                BandFilter& st = filters[c];
                st.y2400 = (x - st.y2400) * (1.0 - aMid) + st.y2400;
                st.y180 = (x - st.y180) * (1.0 - aLow) + st.y180;
                sums[0] += st.y180 * st.y180;
                sums[1] += (st.y2400 - st.y180) * (st.y2400 - st.y180);
                sums[2] += (x - st.y2400) * (x - st.y2400);
                total += x * x;
            }
        }
        // Each band's mean power per sample over both channels moves 22% of the way toward the new
        // value per hop. It is then compressed with log1p.
        double compressed[3];
        for (int b = 0; b < 3; ++b) {
            const double mean = sums[b] / (2.0 * static_cast<double>(count));
            levels[b] = (mean - levels[b]) * 0.22 + levels[b];
            compressed[b] = std::log1p(levels[b] * 1000.0);
        }
        // Only rises of the compressed levels count, weighted 1.1, 1 and 0.7 for the low, mid and
        // high bands.
        const double onset = 1.1 * std::max(compressed[0] - previous[0], 0.0)
                           + std::max(compressed[1] - previous[1], 0.0)
                           + 0.7 * std::max(compressed[2] - previous[2], 0.0);
        curve.push_back(onset);
        for (int b = 0; b < 3; ++b)
            previous[b] = compressed[b];
    }
    return curve;
}

// Keeps the values that stand out of their +-20 hop neighbourhood; the window
// sums always read the uncleaned values.
void cleanCurve(std::vector<double>& curve)
{
    const std::vector<double> copy = curve;
    const size_t n = copy.size();
    const double peak = n == 0 ? 0.0 : *std::max_element(copy.begin(), copy.end());
    // Values under 6% of the peak become zero. The rest lose 0.6 times their window mean, clamped
    // at zero: 1.0 in a window averaging 0.5 becomes 0.7.
    const double threshold = peak * 0.06;
    for (size_t i = 0; i < n; ++i) {
        const size_t lo = i >= 20 ? i - 20 : 0;
        const size_t hi = std::min(n, i + 21);
        double sum = 0.0;
        for (size_t j = lo; j < hi; ++j)
            sum += copy[j];
        const double windowCount = static_cast<double>(hi - lo);
        curve[i] = copy[i] < threshold ? 0.0 : std::max(0.0, copy[i] + (sum * -0.6) / windowCount);
    }
}

} // namespace

float estimateBpm(const Audio& fragment, const std::atomic<bool>* cancel)
{
    const uint32_t rate = fragment.sampleRate;
    const uint64_t frames = fragment.frames();
    if (frames < uint64_t{2} * rate)
        throw std::runtime_error(
            "BPM: seleccion demasiado corta. Marca 4-16 segundos con ritmo; valor sin cambios.");

    // At 44100 Hz the hop is 220 frames and hopsPerMinute is about 12027. Lags then run from 51
    // (about 236 BPM) to 400 (about 30 BPM), or fewer when the curve has under 800 values.
    const uint32_t hop = std::max<uint32_t>(1, rate / 200);
    double total = 0.0;
    std::vector<double> e = onsetCurve(fragment, hop, total, cancel);
    if (total / (2.0 * static_cast<double>(frames)) < 1e-10)
        throw std::runtime_error(
            "BPM: el fragmento esta en silencio. Selecciona otra parte; valor sin cambios.");

    cleanCurve(e);
    const size_t n = e.size();

    const double hopsPerMinute = static_cast<double>(rate) / static_cast<double>(hop) * 60.0;
    const int32_t minLag = static_cast<int32_t>(std::ceil(hopsPerMinute / 240.0));
    const int32_t maxLag = std::min(static_cast<int32_t>(std::floor(hopsPerMinute / 30.0)),
                                    static_cast<int32_t>(n / 2));
    if (maxLag < minLag)
        throw std::runtime_error(kAmbiguous);

    std::vector<double> r(static_cast<size_t>(maxLag) + 1, 0.0);
    double bestScore = 0.0;
    int32_t bestLag = 0;
    for (int32_t lag = minLag; lag <= maxLag; ++lag) {
        throwIfCancelled(cancel);
        const size_t L = static_cast<size_t>(lag);
        double dot = 0.0, pa = 0.0, pb = 0.0;
        for (size_t j = L; j < n; ++j) {
            dot += e[j] * e[j - L];
            pa += e[j] * e[j];
            pb += e[j - L] * e[j - L];
        }
        // Normalised over the overlapping parts, so for this non-negative curve r stays in [0, 1]
        // whatever the overlap length.
        r[L] = dot / std::max(std::sqrt(pa * pb), 1e-12);
        // This is a log-normal prior centred on 110 BPM. At 220 BPM, v is ln 2 / 0.65, about 1.07,
        // and the prior is about 0.57.
        const double v = std::log(hopsPerMinute / lag / 110.0) / 0.65;
        const double prior = std::exp(-0.5 * (v * v));
        const double score = r[L] * prior;
        if (score > bestScore) {
            bestScore = score;
            bestLag = lag;
        }
    }
    if (bestScore < 0.2 || bestLag == 0)
        throw std::runtime_error(kAmbiguous);

    double lag = bestLag;
    // Refinement needs both neighbours inside the scanned range, where r was filled.
    if (minLag < bestLag && bestLag < maxLag) {
        const size_t b = static_cast<size_t>(bestLag);
        const double y0 = r[b - 1], y1 = r[b], y2 = r[b + 1];
        const double den = y0 - 2.0 * y1 + y2;
        if (std::fabs(den) > 1e-9) {
            // This is the vertex of the parabola through the three values, kept within half a hop
            // of the best lag.
            const double offset = std::clamp((y0 - y2) * 0.5 / den, -0.5, 0.5);
            lag = bestLag + offset;
        }
    }
    // For example, a refined lag of 109.4 hops at 44100 Hz gives about 109.9 BPM.
    return static_cast<float>(hopsPerMinute / lag);
}

} // namespace ensemble

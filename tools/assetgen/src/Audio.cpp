// Sound synthesis (bells, plucked strings, reeds, frame drums, noise sweeps), the announcer through
// espeak-ng, MP3 encoding through lame with fixed settings, and the cache of encoded files.
#include "Audio.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Passed to posix_spawn so that child programs inherit this process's environment. POSIX leaves
// the declaration to the program.
extern char** environ;

namespace assetgen {
namespace fs = std::filesystem;

namespace {

// Written out because M_PI is not part of standard C++.
constexpr double kPi = 3.14159265358979323846;
// Bump when the synthesis or the encoder settings change, so cached files are not reused.
constexpr const char* kAudioVersion = "audio-3";
// encode() hashes these arguments into its cache key, so a change here gives its files new names.
// The speech key in renderSound() covers kAudioVersion but not the arguments, so spoken lines
// depend on the version bump.
const std::vector<std::string> kEffectArgs = {
    "--quiet", "--nores", "--noreplaygain", "-q", "2", "--cbr", "-b", "64", "-m", "m"};
const std::vector<std::string> kMusicArgs = {
    "--quiet", "--nores", "--noreplaygain", "-q", "2", "--cbr", "-b", "112", "-m", "m"};

// ---- processes -------------------------------------------------------------------------------

// Runs argv with no shell; stdout goes to `out` when given, else (like stderr) to /dev/null.
int runProgram(const std::vector<std::string>& argv, std::string* out) {
    // The pointers borrow the strings in argv, which outlive the spawn. argv must not be empty,
    // and its first element must be a usable path, because posix_spawn, unlike posix_spawnp, does
    // not search PATH.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFd[2] = {-1, -1};
    if (out && pipe(pipeFd) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin on /dev/null the child reads end of file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out) {
        // These actions run in the child in the order added: the write end becomes stdout, then
        // the child's copy of the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end before reading. While it stays open the pipe never
    // reports end of file, and the loop below would hang after the child exits.
    if (out) close(pipeFd[1]);
    // posix_spawn returns the error number directly, so any nonzero value means that no child
    // exists and there is nothing to wait for.
    if (rc != 0) {
        if (out) close(pipeFd[0]);
        return -1;
    }
    // The pipe is drained before waitpid. In the other order, a child that fills the pipe would
    // block on its write while the parent blocks waiting for it to exit.
    if (out) {
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
        close(pipeFd[0]);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A child killed by a signal has no exit code and gives -1, so callers that compare with 0
    // count it as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the first match in PATH order, or an empty string when PATH is unset or nothing matches.
// Empty PATH entries, which shells read as the current directory, are skipped.
std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// Without a newline, find() gives npos and substr() returns the whole string.
std::string firstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

// ---- a little synthesizer --------------------------------------------------------------------

struct Rng {
    // Must not be zero, because the shifts and xors below would keep it zero for good; the + 1
    // covers seed 0. The same seed gives the same noise, which keeps rendered PCM, and so the
    // cache keys, repeatable between runs.
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 2654435761u + 1) {}
    double next() {  // uniform in [-1, 1)
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The shift leaves 53 bits, as many as a double holds exactly. Dividing by 2^52 gives a
        // value in [0, 2), and subtracting 1 moves it to [-1, 1).
        return static_cast<double>((state * 2685821657736338717ull) >> 11) / 4503599627370496.0 -
               1.0;
    }
};

// Converts a time to a sample count, rounding down. Negative times become 0, since casting a
// negative double to size_t is undefined; a voice given a negative length therefore comes out
// empty.
size_t at(double seconds) {
    return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate);
}

// Mixes by adding and grows `out` when the sound runs past its end, so callers trim or fold the
// excess themselves. Sums may pass 1.0 here; normalize() brings them back later.
void addInto(Pcm& out, size_t start, const Pcm& in, double gain) {
    if (out.size() < start + in.size()) out.resize(start + in.size(), 0.0f);
    for (size_t i = 0; i < in.size(); ++i) out[start + i] += static_cast<float>(in[i] * gain);
}

// Equal temperament: 12 semitones double the frequency, so -12 gives 220 Hz, 0 gives 440 Hz and 12
// gives 880 Hz.
double noteHz(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// Struck metal: inharmonic partials, the higher ones dying first.
Pcm bell(double hz, double seconds, double brightness = 1.0) {
    Pcm out(at(seconds));
    const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    const double amps[] = {1.0, 0.5, 0.45 * brightness, 0.25 * brightness, 0.18 * brightness};
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate, v = 0;
        for (int k = 0; k < 5; ++k) {
            // The decay is scaled by the length, so short and long bells have the same shape. At t
            // = seconds the lowest partial has fallen to exp(-4), about 2%, while the highest,
            // with a rate of 11.3 * 1.6, is down to about exp(-18).
            v += amps[k] * std::sin(2 * kPi * hz * ratios[k] * t) *
                 std::exp(-t * (2.5 + k * 2.2) / seconds * 1.6);
        }
        double attack = std::min(1.0, t / 0.003);
        out[i] = static_cast<float>(v * attack * 0.4);
    }
    return out;
}

// A plucked string (Karplus-Strong), the harp of the music loops.
Pcm pluck(double hz, double seconds, uint64_t seed) {
    Pcm out(at(seconds));
    // The delay line holds one cycle, so its length sets the pitch. Rounding down to whole samples
    // makes the note slightly sharp. The minimum of 2 gives the averaging below two different
    // cells to work on.
    size_t period = std::max<size_t>(2, static_cast<size_t>(kSampleRate / hz));
    std::vector<double> line(period);
    Rng rng(seed);
    for (auto& v : line) v = rng.next() * 0.5;
    size_t pos = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double cur = line[pos], nxt = line[(pos + 1) % period];
        // Averaging neighbouring samples is a mild low-pass, so the upper harmonics of the initial
        // noise die first and the string mellows as it rings. The factor 0.996 adds a small loss
        // on every pass through the line.
        line[pos] = (cur + nxt) * 0.5 * 0.996;
        out[i] = static_cast<float>(cur);
        pos = (pos + 1) % period;
    }
    return out;
}

// A reed pipe: odd-heavy harmonics, a slow vibrato, soft attack and release.
Pcm reed(double hz, double seconds) {
    Pcm out(at(seconds));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double vib = 1.0 + 0.006 * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t / 0.3);
        // The phase is accumulated instead of computed from hz * t, so the vibrato bends the pitch
        // without jumps in the waveform. The vibrato depth itself grows over the first 0.3 s.
        phase += 2 * kPi * hz * vib / kSampleRate;
        double v = std::sin(phase) + 0.5 * std::sin(3 * phase) + 0.28 * std::sin(5 * phase) +
                   0.2 * std::sin(2 * phase) + 0.1 * std::sin(7 * phase);
        // A 50 ms rise and a 120 ms fall that reaches zero at the end of the note. In notes
        // shorter than 0.17 s the ramps overlap and multiply, so full level is not reached.
        double env = std::min(1.0, t / 0.05) * std::min(1.0, (seconds - t) / 0.12);
        out[i] = static_cast<float>(v * env * 0.22);
    }
    return out;
}

// Brass for fanfares: a bright saw-like stack that opens after the attack.
Pcm brass(double hz, double seconds) {
    Pcm out(at(seconds));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        phase += 2 * kPi * hz / kSampleRate;
        double open = std::min(1.0, t / 0.06);
        double v = 0;
        // Harmonics 1 and 2 sound from the start, while 3 to 9 are scaled by `open` and come in
        // over 60 ms, which gives the brightening attack.
        for (int k = 1; k <= 9; ++k) v += std::sin(k * phase) / k * (k <= 2 ? 1.0 : open);
        double env = std::min(1.0, t / 0.02) * std::min(1.0, (seconds - t) / 0.08) *
                     (0.8 + 0.2 * std::exp(-t * 6));
        out[i] = static_cast<float>(v * env * 0.22);
    }
    return out;
}

// Frame drum: "dum" is a falling low sine, "tek" a short bright noise burst.
Pcm drum(bool low, uint64_t seed) {
    double seconds = low ? 0.35 : 0.08;
    Pcm out(at(seconds));
    Rng rng(seed);
    double phase = 0, prev = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        if (low) {
            // The pitch starts at 55 + 70 = 125 Hz and falls quickly towards 55 Hz; after 0.1 s it
            // is near 58.5 Hz.
            phase += 2 * kPi * (55 + 70 * std::exp(-t * 30)) / kSampleRate;
            out[i] = static_cast<float>(std::sin(phase) * std::exp(-t * 9) * 0.9);
        } else {
            double n = rng.next();
            // The difference between successive samples cancels slow movement and keeps fast
            // changes, leaving the bright part of the noise.
            double hp = n - prev;  // a crude high-pass
            prev = n;
            out[i] = static_cast<float>(hp * std::exp(-t * 60) * 0.35);
        }
    }
    return out;
}

// Noise through a resonant band-pass whose centre moves from `fromHz` to `toHz`.
Pcm sweep(double seconds, double fromHz, double toHz, double q, uint64_t seed) {
    Pcm out(at(seconds));
    Rng rng(seed);
    double low = 0, band = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate, k = t / seconds;
        // The centre moves geometrically, so equal times cover equal musical intervals: from 300
        // to 4000 Hz the midpoint is about 1095 Hz, not 2150. Both frequencies must be above zero.
        double hz = fromHz * std::pow(toHz / fromHz, k);
        // Tuning coefficient of a state-variable filter. This kind of filter becomes unstable when
        // its centre is too high for the sample rate, hence the 8000 Hz cap.
        double f = 2 * std::sin(kPi * std::min(hz, 8000.0) / kSampleRate);
        // `q` scales the damping, so a smaller value rings more sharply. The update order matters:
        // `band` uses this sample's `high`, and `low` uses the new `band`.
        double high = rng.next() - low - q * band;
        band += f * high;
        low += f * band;
        // Half a sine over the whole length: silent at both ends and loudest in the middle.
        double env = std::sin(kPi * std::min(1.0, k));
        out[i] = static_cast<float>(band * env * 0.6);
    }
    return out;
}

// A sine glide (power-ups, zaps).
Pcm glide(double seconds, double fromHz, double toHz, double vibrato) {
    Pcm out(at(seconds));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate, k = t / seconds;
        // `vibrato` is a fraction of the current frequency, so 0.05 swings the pitch by 5% either
        // way, 18 times a second.
        double hz =
            fromHz * std::pow(toHz / fromHz, k) * (1 + vibrato * std::sin(2 * kPi * 18 * t));
        phase += 2 * kPi * hz / kSampleRate;
        double v = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        double env = std::min(1.0, t / 0.01) * std::min(1.0, (seconds - t) / 0.05);
        out[i] = static_cast<float>(v * env * 0.35);
    }
    return out;
}

// Scales the loudest sample to `peak`, raising quiet input as well as lowering loud input. Silence
// is left as it is, which avoids dividing by zero.
void normalize(Pcm& pcm, double peak) {
    double top = 0;
    for (float v : pcm) top = std::max(top, static_cast<double>(std::fabs(v)));
    if (top < 1e-9) return;
    double g = peak / top;
    for (float& v : pcm) v = static_cast<float>(v * g);
}

void fadeEdges(Pcm& pcm, double seconds) {
    // Limiting the fade to half the buffer keeps the two ramps from overlapping on very short
    // sounds. With n = 0 the loop does not run, so the division by n is not reached.
    size_t n = std::min(pcm.size() / 2, at(seconds));
    for (size_t i = 0; i < n; ++i) {
        double g = static_cast<double>(i) / n;
        pcm[i] = static_cast<float>(pcm[i] * g);
        pcm[pcm.size() - 1 - i] = static_cast<float>(pcm[pcm.size() - 1 - i] * g);
    }
}

// Cuts ringing tails or pads with silence, so the result has the length asked for.
void fitLength(Pcm& pcm, double seconds) {
    pcm.resize(at(seconds), 0.0f);
}

// A D-based scale with the raised third of the "Egyptian" Phrygian dominant, or a plain minor
// pentatonic; degrees count from D4 (semitones from A4: -7).
int scaleNote(const std::vector<int>& scale, int degree) {
    int n = static_cast<int>(scale.size());
    // Division rounded down, so degrees below zero land in the octave beneath. In the five-note
    // scale, degree 7 gives octave 1, step 2 and -7 + 12 + 5 = 10; degree -1 gives octave -1, step
    // 4 and -7 - 12 + 10 = -9.
    int octave = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    int step = degree - octave * n;
    return -7 + octave * 12 + scale[static_cast<size_t>(step)];
}

// Layers drone, drum, harp and melody into one buffer longer than the loop. The seeds are fixed
// per mode, so the same mode and length give the same samples. Modes other than lobby and round1
// share the last choice of tempo and seed.
Pcm music(const std::string& mode, double seconds) {
    const std::vector<int> phrygianDominant = {0, 1, 4, 5, 7, 8, 10};
    const std::vector<int> pentatonic = {0, 3, 5, 7, 10};
    int bpm = mode == "lobby" ? 90 : mode == "round1" ? 120 : 112;
    const std::vector<int>& scale = mode == "round1" ? pentatonic : phrygianDominant;
    uint64_t seed = mode == "lobby" ? 11 : mode == "round1" ? 23 : 37;
    double beat = 60.0 / bpm;
    // The loop must hold whole bars, so its length can differ from the request: at 90 bpm a bar
    // lasts 2.67 s, and 30 s becomes 11 bars or 29.33 s. A request under half a bar rounds to zero
    // bars and gives an empty result.
    int bars = static_cast<int>(std::lround(seconds / (beat * 4)));
    double length = bars * beat * 4;
    // Render with a tail, then fold the tail onto the start so the loop has no seam.
    Pcm out(at(length + 3.0), 0.0f);
    // Drives just the melody. Drum hits and harp notes take seeds computed from their position, so
    // changing them does not alter the tune.
    Rng rng(seed);
    // Drone: the tonic and fifth, a soft reed pad under everything.
    for (int bar = 0; bar < bars; bar += 2) {
        // The tonic D2 and the fifth A2, held for two bars. The extra 0.2 s lets one drone fade
        // out under the attack of the next. With an odd number of bars the last drone runs past
        // the loop end and is folded back.
        addInto(out, at(bar * beat * 4), reed(noteHz(-31), beat * 8 + 0.2), 0.35);
        addInto(out, at(bar * beat * 4), reed(noteHz(-24), beat * 8 + 0.2), 0.22);
    }
    // Frame drum: dum . tek tek dum . tek .  (eighth notes)
    const char* groove = mode == "lobby" ? "D.t.D.tt" : "D.ttD.t.";
    for (int bar = 0; bar < bars; ++bar) {
        for (int e = 0; e < 8; ++e) {
            char hit = groove[e];
            if (hit == '.') continue;
            // Eight steps per bar, half a beat apart. At 120 bpm, step 3 of bar 1 falls at (4 +
            // 1.5) * 0.5 = 2.75 s.
            double t = (bar * 4 + e * 0.5) * beat;
            addInto(out, at(t), drum(hit == 'D', seed + bar * 8 + e), hit == 'D' ? 0.7 : 0.5);
        }
    }
    // Harp arpeggios on the chord of each bar (i, bII, i, v pattern).
    const int roots[] = {0, 1, 0, 4};
    for (int bar = 0; bar < bars; ++bar) {
        int root = roots[bar % 4];
        for (int e = 0; e < 8; ++e) {
            // With root 0 the eight steps are degrees 0, 2, 4, 4, 7, 9, 11, 11. Seven degrees make
            // an octave in the seven-note scale, but an octave and two more steps in the
            // pentatonic one.
            int degree = root + (e % 4 == 3 ? 4 : (e % 4) * 2) + (e >= 4 ? 7 : 0);
            double t = (bar * 4 + e * 0.5) * beat;
            addInto(
                out, at(t),
                pluck(noteHz(scaleNote(scale, degree) - 12), beat * 1.5, seed * 131 + bar * 8 + e),
                0.32);
        }
    }
    // The reed melody: four-bar phrases A A' B A, a walk on the scale with held notes.
    std::vector<std::pair<int, int>> phrase;  // (degree, length in eighths)
    // Builds a phrase of exactly 32 eighths, or four bars. It captures `rng` by reference, so the
    // order of calls decides the tune: swapping the two calls below would change both phrases.
    auto makePhrase = [&](int start) {
        std::vector<std::pair<int, int>> p;
        int degree = start, used = 0;
        while (used < 32) {
            int len = std::min(32 - used, (rng.next() > 0.2) ? 2 : 4);
            // A note that starts at 14 is held for 4 eighths, across the middle of the phrase at
            // 16. A note that reaches 32 gets at most what is left, so the total cannot overshoot.
            if (used + len == 32 || used == 14) len = std::min(32 - used, 4);
            // The product stays within 2.2 of zero, so after rounding the melody moves by at most
            // two degrees; the clamp then keeps it between 2 and 11.
            int move = static_cast<int>(std::lround(rng.next() * 2.2));
            degree = std::clamp(degree + move, 2, 11);
            p.emplace_back(degree, len);
            used += len;
        }
        // Overwriting the last degree makes the phrase end on the note it set out from, wherever
        // the walk has led.
        p.back().first = start;
        return p;
    };
    auto a = makePhrase(7), b = makePhrase(9);
    auto a2 = a;
    // The answering phrase differs in its next-to-last note, raised by one degree.
    if (a2.size() > 2) a2[a2.size() - 2].first += 1;
    std::vector<std::pair<int, int>> song[] = {a, a2, b, a};
    for (int p = 0; p * 4 < bars; ++p) {
        double t = p * 16 * beat;
        for (auto [degree, len] : song[p % 4]) {
            // When the bars are not a multiple of four, the last phrase is cut here. A note that
            // begins before the loop end may still ring past it and is folded back below.
            if (t >= length) break;
            double d = len * 0.5 * beat;
            // Sounding 95% of the note's time leaves a small gap, so repeated pitches are heard as
            // separate notes.
            addInto(out, at(t), reed(noteHz(scaleNote(scale, degree)), d * 0.95), 0.42);
            t += d;
        }
    }
    // Fold the tail past the loop end back onto the start.
    size_t n = at(length);
    for (size_t i = n; i < out.size(); ++i) out[i - n] += out[i];
    out.resize(n);
    // Done after the fold, which adds to the level at the start. No edge fade follows, since it
    // would be heard as a dip on every repeat.
    normalize(out, 0.85);
    return out;
}

// A branch layers its voices into `out`, then the shared steps at the end set length, level and
// edges. An unknown style matches no branch and yields silence of the requested length. `size` is
// text in seconds, and atof turns text that is not a number into 0.
Pcm effect(const Item& item) {
    const std::string& style = item.entry->style;
    double seconds = std::atof(item.entry->size.c_str());
    Pcm out(at(seconds), 0.0f);
    if (style == "click") {
        addInto(out, 0, sweep(0.03, 3000, 2000, 0.3, 1), 0.8);
        addInto(out, 0, bell(1800, 0.06, 0.3), 0.6);
    } else if (style == "chime") {
        double hz = item.intAttr("pitch", 880);
        bool down = item.intAttr("down") != 0;
        // Falling: the fifth above, then the pitch itself a quarter of the way in, so 1320 Hz then
        // 880 Hz by default. Otherwise the pitch sounds at once, and `chord` adds 1100 and 1320 Hz
        // for a major triad.
        if (down) {
            addInto(out, 0, bell(hz * 1.5, seconds * 0.5), 0.6);
            addInto(out, at(seconds * 0.25), bell(hz, seconds * 0.75), 0.8);
        } else {
            addInto(out, 0, bell(hz, seconds), 1.0);
            if (item.intAttr("chord")) {
                // Later notes are shortened by their delay so that the whole chord ends together
                // at `seconds`.
                addInto(out, at(0.04), bell(hz * 1.25, seconds - 0.04), 0.7);
                addInto(out, at(0.08), bell(hz * 1.5, seconds - 0.08), 0.6);
            }
        }
    } else if (style == "drop") {
        addInto(out, 0, glide(0.18, 900, 300, 0), 0.7);
        addInto(out, at(0.12), drum(true, 3), 0.8);
    } else if (style == "sparkle") {
        // A major arpeggio in semitones above A5, from 880 Hz up to about 2217 Hz.
        const int steps[] = {0, 4, 7, 12, 16};
        for (int i = 0; i < 5; ++i) {
            addInto(out, at(i * 0.05), bell(noteHz(steps[i] + 12), seconds - i * 0.05), 0.6);
        }
    } else if (style == "whoosh") {
        bool shortOne = item.intAttr("short") != 0;
        addInto(out, 0, sweep(seconds, shortOne ? 500 : 300, shortOne ? 3000 : 4000, 0.5, 7), 1.0);
    } else if (style == "tick") {
        addInto(out, 0, bell(1200, 0.12, 0.2), 0.8);
        addInto(out, 0, drum(false, 5), 0.8);
    } else if (style == "gong") {
        addInto(out, 0, bell(noteHz(-24), seconds, 1.4), 1.0);
        addInto(out, 0, drum(true, 9), 0.5);
    } else if (style == "rise") {
        addInto(out, 0, glide(seconds, 300, 1200, 0.02), 0.8);
        addInto(out, at(seconds * 0.6), bell(1320, seconds * 0.4), 0.5);
    } else if (style == "zap") {
        addInto(out, 0, glide(seconds * 0.5, 1500, 200, 0.05), 0.8);
        addInto(out, 0, sweep(seconds, 4000, 400, 0.4, 13), 0.6);
        addInto(out, at(seconds * 0.4), bell(880, seconds * 0.6), 0.5);
    } else if (style == "coins") {
        const double times[] = {0, 0.08, 0.14, 0.22, 0.3};
        const double pitches[] = {2100, 2500, 2300, 2800, 3150};
        for (int i = 0; i < 5; ++i) {
            addInto(out, at(times[i]), bell(pitches[i], seconds - times[i], 0.6), 0.5);
        }
    } else if (style == "chest") {
        addInto(out, 0, sweep(0.35, 200, 500, 0.1, 17), 0.7);
        addInto(out, at(0.3), drum(true, 19), 0.8);
        const int steps[] = {0, 7, 12, 19};
        for (int i = 0; i < 4; ++i) {
            addInto(out, at(0.4 + i * 0.07), bell(noteHz(steps[i] + 7), 0.5), 0.45);
        }
    } else if (style == "arpeggio") {
        bool longOne = item.intAttr("long") != 0;
        // Steps of a minor pentatonic scale counted from C5. The last of six notes starts at 0.4 s
        // and the last of eight at 0.7 s; if `seconds` is shorter than that, the note's length is
        // negative and it comes out empty.
        const int steps[] = {0, 3, 5, 7, 10, 12, 15, 17};
        int count = longOne ? 8 : 6;
        double gap = longOne ? 0.1 : 0.08;
        for (int i = 0; i < count; ++i) {
            addInto(out, at(i * gap), bell(noteHz(steps[i] + 3), seconds - i * gap), 0.55);
        }
    } else if (style == "fanfare") {
        bool shortOne = item.intAttr("short") != 0;
        // Da-da-daaa on the tonic triad, then the octave.
        const int notes[] = {0, 4, 7, 12};
        const double starts[] = {0, 0.14, 0.28, 0.5};
        int count = shortOne ? 3 : 4;
        double end = seconds - 0.05;
        for (int i = 0; i < count; ++i) {
            // A note lasts until the next one starts, and the last one until 50 ms before the end.
            double d = (i + 1 < count ? starts[i + 1] : end) - starts[i];
            if (i + 1 == count) d = end - starts[i];
            addInto(out, at(starts[i]), brass(noteHz(notes[i] - 9), d), 0.8);
            // The same note an octave lower at half the gain, for body.
            addInto(out, at(starts[i]), brass(noteHz(notes[i] - 21), d), 0.4);
        }
        addInto(out, at(starts[count - 1]), drum(true, 21), 0.6);
    }
    // The order matters: cutting first means the peak is measured on what is kept, and fading last
    // smooths the cut so that it does not click.
    fitLength(out, seconds);
    normalize(out, 0.85);
    fadeEdges(out, 0.004);
    return out;
}

// The short music under an announcer line.
Pcm sting(const std::string& kind) {
    Item fake;
    Entry entry;
    entry.style = "fanfare";
    entry.size = kind == "fanfare2" ? "1.6" : "1.3";
    // `fake` just points at the local `entry`, which has to stay alive until effect() returns.
    fake.entry = &entry;
    if (kind == "low") {
        Pcm out = glide(0.6, 220, 110, 0.08);
        // A second glide about a semitone above the first. The two beat against each other,
        // roughly 13 times a second at the start and 6 at the end, which gives the uneasy sound.
        addInto(out, 0, glide(0.6, 233, 116, 0.08), 1.0);
        normalize(out, 0.6);
        return out;
    }
    Pcm out = effect(fake);
    // Lowers the 0.85 peak set by effect(), so that the voice, normalized to 0.9, stands out over
    // the music.
    normalize(out, 0.55);
    return out;
}

// ---- files -----------------------------------------------------------------------------------

std::string wavBytes(const Pcm& pcm, int rate) {
    std::string out;
    // WAV fields are little-endian, so the bytes are written one at a time, whatever the host's
    // byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    out += "RIFF";
    // The size field counts what follows it: the rest of the 44-byte header, 44 - 8 = 36, plus the
    // samples.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (float v : pcm) {
        // Clamping first keeps the result within -32767 to 32767, so the cast to 16 bits cannot
        // wrap a loud sample round to the opposite sign.
        int s = static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return out;
}

// Reads a 16-bit PCM WAV (espeak-ng's output) as mono floats at its own rate.
bool readWav(const std::string& path, Pcm& pcm, int& rate) {
    // A file that cannot be opened reads as an empty string and fails the size check below.
    // Samples are appended, so the caller passes an empty `pcm`.
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    // The casts to unsigned char stop bytes above 0x7f from being sign-extended. There is no range
    // check inside, so callers test the offsets against the size first.
    auto rd16 = [&](size_t p) {
        return static_cast<uint16_t>(static_cast<unsigned char>(b[p]) |
                                     (static_cast<unsigned char>(b[p + 1]) << 8));
    };
    auto rd32 = [&](size_t p) { return static_cast<uint32_t>(rd16(p) | (rd16(p + 2) << 16)); };
    size_t p = 12;
    int channels = 1, bits = 16;
    // Stays 0 until a "fmt " chunk is read, so a file whose "data" chunk comes first is rejected.
    rate = 0;
    while (p + 8 <= b.size()) {
        std::string id = b.substr(p, 4);
        uint32_t len = rd32(p + 4);
        size_t body = p + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            channels = rd16(body + 2);
            rate = static_cast<int>(rd32(body + 4));
            bits = rd16(body + 14);
        } else if (id == "data") {
            if (bits != 16 || channels < 1 || rate <= 0) return false;
            // espeak-ng may leave the length open when it streams; then read to the end.
            size_t end = (len == 0 || len > b.size() - body) ? b.size() : body + len;
            // Takes the first channel of a frame and skips the others; an incomplete frame at the
            // end is dropped.
            for (size_t q = body; q + 2 * channels <= end; q += 2 * channels) {
                pcm.push_back(static_cast<int16_t>(rd16(q)) / 32768.0f);
            }
            return true;
        }
        // Chunks are padded to an even length: one with its body at 44 and a length of 5 is
        // followed by the next header at 50.
        p = body + len + (len & 1);
    }
    return false;
}

Pcm resample(const Pcm& in, int fromRate) {
    if (fromRate == kSampleRate || in.empty()) return in;
    size_t n = static_cast<size_t>(static_cast<double>(in.size()) * kSampleRate / fromRate);
    Pcm out(n);
    for (size_t i = 0; i < n; ++i) {
        // Linear interpolation between the two nearest source samples. When the target rate is
        // twice the source rate, output 3 reads position 1.5, midway between samples 1 and 2.
        double src = static_cast<double>(i) * fromRate / kSampleRate;
        size_t k = static_cast<size_t>(src);
        double f = src - k;
        // The limits hold the last sample where the position reaches the end of the input.
        float a = in[std::min(k, in.size() - 1)], b = in[std::min(k + 1, in.size() - 1)];
        out[i] = static_cast<float>(a + (b - a) * f);
    }
    return out;
}

void trimSilence(Pcm& pcm) {
    size_t first = 0, last = pcm.size();
    while (first < pcm.size() && std::fabs(pcm[first]) < 0.01f) ++first;
    while (last > first && std::fabs(pcm[last - 1]) < 0.01f) --last;
    // Keeps 30 ms around the speech so that soft consonants below the threshold are not clipped.
    // If the input is all quiet, up to 30 ms of its end remains.
    size_t pad = at(0.03);
    first = first > pad ? first - pad : 0;
    last = std::min(pcm.size(), last + pad);
    pcm = Pcm(pcm.begin() + static_cast<long>(first), pcm.begin() + static_cast<long>(last));
}

// `h` lets one hash continue another: encode() hashes the settings first and passes the result in
// as the start for the WAV bytes.
uint64_t fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char ch : s) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(uint64_t v) {
    // Sixteen digits, zero-padded, plus the terminating null.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A missing file and an empty one both give "", so the cache lookups treat an empty file as a
// miss.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Unique scratch names per call: several workers, and maybe several builds, share the cache.
std::string scratch(const std::string& dir, const std::string& key, const char* ext) {
    static std::atomic<unsigned> counter{0};
    return (fs::path(dir) /
            (key + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ext))
        .string();
}

// Encodes PCM with lame, reusing a cached result for the same input and settings.
std::string encode(const Pcm& pcm, bool isMusic, const AudioTools& tools) {
    const auto& args = isMusic ? kMusicArgs : kEffectArgs;
    std::string wav = wavBytes(pcm, kSampleRate);
    // The key covers version, encoder and arguments as well as the samples, so a change in any of
    // them leads to a new file name and old entries are simply not found.
    std::string keyText = std::string(kAudioVersion) + tools.lameVersion;
    for (auto& a : args) keyText += " " + a;
    std::string key = hex(fnv1a(wav, fnv1a(keyText)));
    fs::path cached = fs::path(tools.cacheDir) / (key + ".mp3");
    std::string hit = readFile(cached.string());
    if (!hit.empty()) return hit;
    std::error_code ec;
    fs::create_directories(tools.cacheDir, ec);
    // The scratch files sit in the cache directory itself, so the rename below stays on one
    // filesystem.
    std::string in = scratch(tools.cacheDir, key, ".wav"),
                out = scratch(tools.cacheDir, key, ".mp3");
    {
        // The inner scope closes the stream, which flushes the whole WAV to disk before lame opens
        // it.
        std::ofstream f(in, std::ios::binary);
        f.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    }
    std::vector<std::string> argv = {tools.lame};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(in);
    argv.push_back(out);
    int rc = runProgram(argv, nullptr);
    std::string mp3 = rc == 0 ? readFile(out) : "";
    fs::remove(in, ec);
    if (!mp3.empty()) {
        // A rename replaces the name in one step, so another worker sees a complete file or none.
        // Its error is ignored because the bytes are already in memory; the cost is a later
        // re-encode.
        fs::rename(out, cached, ec);
    } else {
        fs::remove(out, ec);
    }
    return mp3;
}

}  // namespace

AudioTools AudioTools::find(const std::string& lamePath, const std::string& espeakPath,
                            const std::string& cacheDir) {
    AudioTools tools;
    tools.cacheDir = cacheDir;
    // Follows the shell's rule: a bare name is looked up in PATH, a name with a slash is used as
    // given, and an empty one falls back to the default name.
    auto locate = [](const std::string& given, const char* name) {
        if (given.empty()) return findInPath(name);
        return given.find('/') == std::string::npos ? findInPath(given) : given;
    };
    std::string lame = locate(lamePath, "lame");
    std::string espeak = locate(espeakPath, "espeak-ng");
    std::string out;
    // A tool is recorded only if it runs and exits with 0. Otherwise its path stays empty, which
    // is what renderSound() tests before falling back to silence.
    if (!lame.empty() && runProgram({lame, "--version"}, &out) == 0) {
        tools.lame = lame;
        tools.lameVersion = firstLine(out);
    }
    // runProgram() appends, so without this the espeak version would begin with lame's output.
    out.clear();
    if (!espeak.empty() && runProgram({espeak, "--version"}, &out) == 0) {
        tools.espeak = espeak;
        tools.espeakVersion = firstLine(out);
    }
    return tools;
}

// Yields raw samples for music and effects. renderSound() handles speech separately and does not
// send it here.
Pcm synthesize(const Item& item) {
    if (item.entry->kind == "music") {
        return music(item.attr("mode", "lobby"), std::atof(item.entry->size.c_str()));
    }
    return effect(item);
}

std::string speechText(const Item& item) {
    if (item.entry->style == "call" && !item.index.empty()) {
        // Fifteen numbers share a letter: 15 gives 14 / 15 = 0 and "B 15", 16 gives "I 16", and 75
        // gives 74 / 15 = 4 and "O 75". The clamp keeps numbers outside 1 to 75 within the five
        // letters.
        int n = item.index[0];
        const char* letters = "BINGO";
        return std::string(1, letters[std::clamp((n - 1) / 15, 0, 4)]) + " " + std::to_string(n);
    }
    return item.attr("text");
}

std::string silentMp3(double seconds) {
    // MPEG-1 Layer III, 32 kbit/s, 44.1 kHz, mono: 104-byte frames of 1152 samples whose side
    // information and main data are all zero, which decoders play as silence.
    const unsigned char header[4] = {0xFF, 0xFB, 0x10, 0xC0};
    // Rounded up to whole frames: 1 s needs 38.3, so 39 frames or 4056 bytes. A length of zero
    // still yields one frame, so the result is not an empty file.
    size_t frames = std::max<size_t>(1, static_cast<size_t>(std::ceil(seconds * 44100 / 1152)));
    std::string out;
    for (size_t i = 0; i < frames; ++i) {
        out.append(reinterpret_cast<const char*>(header), 4);
        out.append(100, '\0');
    }
    return out;
}

std::string renderSound(const Item& item, const AudioTools& tools, bool& silent) {
    // Set to true on the paths that return silence in place of the real sound, so the caller can
    // tell the two apart.
    silent = false;
    double seconds = std::atof(item.entry->size.c_str());
    bool isMusic = item.entry->kind == "music";
    if (tools.lame.empty()) {
        silent = true;
        return silentMp3(seconds);
    }
    if (item.entry->kind != "speech") return encode(synthesize(item), isMusic, tools);
    if (tools.espeak.empty()) {
        silent = true;
        return silentMp3(seconds);
    }
    std::string text = speechText(item);
    // Speech is looked up by its inputs, before any synthesis, so a hit avoids running espeak-ng.
    // The voice options below are not in the key, so changing them calls for a new kAudioVersion.
    // The separators keep neighbouring fields from running together.
    std::string key = hex(fnv1a(text + "|" + item.attr("sting") + "|" + tools.espeakVersion + "|" +
                                tools.lameVersion + "|" + kAudioVersion));
    fs::path cached = fs::path(tools.cacheDir) / ("speech-" + key + ".mp3");
    std::string hit = readFile(cached.string());
    if (!hit.empty()) return hit;
    std::error_code ec;
    fs::create_directories(tools.cacheDir, ec);
    std::string wavPath = scratch(tools.cacheDir, key, ".speech.wav");
    // A slightly slow, low announcer voice.
    int rc = runProgram(
        {tools.espeak, "-v", "en-us", "-s", "140", "-p", "38", "-g", "4", "-w", wavPath, text},
        nullptr);
    Pcm voice;
    int rate = 0;
    bool ok = rc == 0 && readWav(wavPath, voice, rate);
    // Removed whether or not the voice could be read, so failed runs do not pile up files in the
    // cache.
    fs::remove(wavPath, ec);
    if (!ok || voice.empty()) {
        silent = true;
        return silentMp3(seconds);
    }
    // Resampling comes first because trimSilence() and the later steps count time at kSampleRate.
    voice = resample(voice, rate);
    trimSilence(voice);
    normalize(voice, 0.9);
    Pcm mix;
    std::string stingKind = item.attr("sting");
    if (!stingKind.empty()) {
        Pcm music = sting(stingKind);
        addInto(mix, 0, music, 1.0);
        // The voice enters 0.45 s into a fanfare, after its opening notes, but almost at once over
        // the low sting.
        addInto(mix, at(stingKind == "low" ? 0.05 : 0.45), voice, 1.0);
    } else {
        mix = voice;
    }
    // The added silence keeps the closing fade off the last word.
    mix.resize(mix.size() + at(0.1), 0.0f);
    // Voice and music are summed at full gain and may exceed 1.0, so the level is set again on the
    // mix.
    normalize(mix, 0.9);
    fadeEdges(mix, 0.004);
    std::string mp3 = encode(mix, false, tools);
    if (mp3.empty()) {
        silent = true;
        return silentMp3(seconds);
    }
    std::string tmp = scratch(tools.cacheDir, key, ".tmp");
    {
        std::ofstream f(tmp, std::ios::binary);
        f.write(mp3.data(), static_cast<std::streamsize>(mp3.size()));
    }
    // Moved into place in one step, as in encode(), so a parallel build cannot read a half-written
    // file.
    fs::rename(tmp, cached, ec);
    return mp3;
}

}  // namespace assetgen

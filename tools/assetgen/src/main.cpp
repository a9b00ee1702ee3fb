// ovantis-assetgen: writes the game's asset folder (pictures, sprite sheets, particle files,
// sounds, fonts) from the asset list. The same list and tools give the same bytes every run.
//
//   ovantis-assetgen --manifest FILE --out DIR [--cache DIR] [--font-cache DIR] [--jobs N]
//                    [--only images,sounds,fonts] [--lame PATH] [--espeak PATH]
//                    [--stamp FILE] [--contact-sheet FILE]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Audio.h"
#include "Canvas.h"
#include "Fonts.h"
#include "Manifest.h"
#include "Output.h"
#include "Styles.h"
#include "engine/commandline/CommandLine.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// Marks an asset folder as this generator's own.
const char* const kMarker = ".ovantis-assets";

// Text fields stay empty when their option is not given. main then fills in jobs, cache and
// fontCache; an empty only means every part, and an empty stamp or contactSheet means that file is
// not written.
struct Options {
    std::string manifest, out, cache, fontCache, only, lame, espeak, stamp, contactSheet;
    unsigned jobs = 0;
};

const char* const kUsage =
    "usage: ovantis-assetgen --manifest FILE --out DIR [--cache DIR] [--font-cache DIR] "
    "[--jobs N] [--only images,sounds,fonts] [--lame PATH] [--espeak PATH] [--stamp FILE] "
    "[--contact-sheet FILE]\n";

// Reads the options; the error when they cannot be used, else an empty text.
std::string parseArgs(int argc, char** argv, Options& o, bool& help) {
    using engine::valueOption;
    // Builds a row for an option that stores its text as given. The inner function keeps a
    // reference to the field, so Options must outlive the table. An empty value is refused, so an
    // empty field later means the option was absent.
    auto text = [](const char* name, const char* needs, std::string& into) {
        return valueOption(name, needs, [&into](const std::string& v) {
            into = v;
            return !v.empty();
        });
    };
    const std::vector<engine::CommandOption> table = {
        text("--manifest", "the asset list", o.manifest),
        text("--out", "a folder", o.out),
        text("--cache", "a folder", o.cache),
        text("--font-cache", "a folder", o.fontCache),
        text("--only", "a list of images, sounds, fonts", o.only),
        text("--lame", "a program", o.lame),
        text("--espeak", "a program", o.espeak),
        text("--stamp", "a file", o.stamp),
        text("--contact-sheet", "a file", o.contactSheet),
        valueOption("--jobs", "a number of threads from 1 to 1024 (0: one per core)",
                    [&o](const std::string& v) {
                        // The number is stored only when it could be read; 0 is accepted and left
                        // for main to turn into the number of cores.
                        auto jobs = engine::readWhole(v, 1024);
                        if (jobs) o.jobs = static_cast<unsigned>(*jobs);
                        return jobs.has_value();
                    }),
        engine::flagOption("--help", [&help] { help = true; }).alsoAs("-h").stopsReading(),
    };
    std::string error = engine::readCommandLine(engine::commandArguments(argc, argv), table);
    // The required options are checked only without --help, so that --help works on its own.
    if (error.empty() && !help && (o.manifest.empty() || o.out.empty()))
        error = "--manifest FILE and --out DIR are required";
    return error;
}

// Runs work(i) for i in [0, count) on `jobs` threads.
template <typename Work>
void parallelFor(size_t count, unsigned jobs, Work work) {
    // The threads share one counter, and each fetch hands out an index once, so slow and fast
    // items even out. Every thread stops on its first index past the end: with count 3 and two
    // threads, 0, 1 and 2 are worked on and the counter ends at 5.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is a worker too: 4 jobs start 3 threads, and 0 or 1
    // job runs everything on the caller.
    for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(worker);
    worker();
    // The threads use this call's locals by reference, so all must end before it returns. Callers
    // also rely on this to read the results without a lock.
    for (auto& t : threads) t.join();
}

// Looks at the last four characters, in lower case only, and needs at least one character before
// them.
bool isJpeg(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
}

// Everything the list says must hold before anything is written.
bool validate(const Manifest& manifest, std::string& error) {
    // Sheet names are gathered in a pass of their own, so a frame may stand before its sheet line
    // in the list.
    std::set<std::string> names, sheets;
    for (const Entry& e : manifest.entries) {
        if (e.kind == "sheet") sheets.insert(e.name);
    }
    for (const Item& item : manifest.items()) {
        const Entry& e = *item.entry;
        std::string where = "line " + std::to_string(e.line) + ": ";
        // A frame is known by its sheet and name together: two sheets may each hold a frame of the
        // same name, but one sheet may not hold it twice.
        std::string full = e.kind == "frame" ? item.sheet + ":" + item.name : item.name;
        if (!names.insert(full).second) {
            error = where + full + " is listed twice";
            return false;
        }
        // These are the kinds that reach drawStyle. The make functions ignore its result because
        // an unknown look is already refused here.
        bool drawn = e.kind == "image" || e.kind == "frame" || e.kind == "particle";
        if (drawn && !knownStyle(e.style)) {
            error = where + "unknown look '" + e.style + "'";
            return false;
        }
        // makeSheets walks the sheet lines, so the frames of a sheet without one would never be
        // written.
        if (e.kind == "frame" && !sheets.count(item.sheet)) {
            error = where + "no sheet line for " + item.sheet;
            return false;
        }
        // The particle file names its texture by bare file name, with no folder, so both must lie
        // in the same one: fx/a.plist can go with fx/a.png but not with ui/a.png.
        if (e.kind == "particle") {
            std::string texture = item.attr("texture");
            if (texture.empty() ||
                fs::path(texture).parent_path() != fs::path(item.name).parent_path()) {
                error = where + "a particle file needs texture= in its own folder";
                return false;
            }
        }
    }
    return true;
}

// Atomic because the worker threads of parallelFor update them at the same time. failed is only
// ever set to true, so one bad file fails the whole run.
struct Counts {
    std::atomic<int> images{0}, sheets{0}, frames{0}, particles{0}, sounds{0}, silent{0};
    std::atomic<bool> failed{false};
};

// Empty contents count as a failure and are not written. The run goes on after a failure, so one
// run names every file that could not be written.
void writeOrFail(const fs::path& path, const std::string& bytes, Counts& counts) {
    if (bytes.empty() || !writeIfChanged(path.string(), bytes)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        counts.failed = true;
    }
}

void makeImages(const Manifest& manifest, const Options& o, Counts& counts) {
    // Copied into a vector so that the workers can pick items by index; they only read it, and
    // each draws on a canvas of its own.
    std::vector<Item> items;
    for (const Item& item : manifest.items()) {
        if (item.entry->kind == "image") items.push_back(item);
    }
    parallelFor(items.size(), o.jobs, [&](size_t i) {
        const Item& item = items[i];
        Canvas canvas(item.width(), item.height());
        drawStyle(canvas, item);
        writeOrFail(fs::path(o.out) / item.name,
                    isJpeg(item.name) ? canvas.jpegBytes(90) : pngBytes(canvas), counts);
        // Counts the picture even when its write failed; main prints the totals only when nothing
        // failed.
        ++counts.images;
    });
}

void makeSheets(const Manifest& manifest, const Options& o, Counts& counts) {
    std::map<std::string, std::string> textures;  // plist -> texture path
    std::map<std::string, std::vector<Item>> frames;
    for (const Entry& e : manifest.entries) {
        // On a sheet line the size field holds the path of the texture, not a width and height;
        // listedFiles reads it the same way.
        if (e.kind == "sheet") textures[e.name] = e.size;
    }
    for (const Item& item : manifest.items()) {
        if (item.entry->kind == "frame") frames[item.sheet].push_back(item);
    }
    for (auto& [plist, texturePath] : textures) {
        std::vector<Item>& list = frames[plist];
        // All slots exist before the threads start. Each thread fills only slot i, so no lock is
        // needed and nothing moves in memory.
        std::vector<std::unique_ptr<Canvas>> canvases(list.size());
        parallelFor(list.size(), o.jobs, [&](size_t i) {
            canvases[i] = std::make_unique<Canvas>(list[i].width(), list[i].height());
            drawStyle(*canvases[i], list[i]);
        });
        // packed, list and canvases are matched by index below, so packFrames must set the
        // positions without changing the order of the frames.
        std::vector<PackedFrame> packed;
        for (const Item& item : list)
            packed.push_back({item.name, 0, 0, item.width(), item.height()});
        int w = 0, h = 0;
        packFrames(packed, w, h);
        Canvas texture(w, h);
        // Copies colour and alpha as they are instead of blending them onto the texture.
        cairo_set_operator(texture.cr(), CAIRO_OPERATOR_SOURCE);
        for (size_t i = 0; i < list.size(); ++i) {
            // Shifts the source so that the frame's top left corner lands on its packed place. The
            // rectangle then limits the copy: beyond the frame the source is transparent, and with
            // this operator it would wipe out the neighbours.
            cairo_set_source_surface(texture.cr(), canvases[i]->surface(), packed[i].x,
                                     packed[i].y);
            cairo_rectangle(texture.cr(), packed[i].x, packed[i].y, packed[i].w, packed[i].h);
            cairo_fill(texture.cr());
        }
        // The plist names its texture by the file name the game also unloads it by.
        std::string textureName = fs::path(texturePath).filename().string();
        writeOrFail(fs::path(o.out) / texturePath,
                    isCompressedTextureName(texturePath) ? premultipliedPngBytes(texture)
                                                         : pngBytes(texture),
                    counts);
        writeOrFail(fs::path(o.out) / plist, sheetPlist(packed, textureName, w, h), counts);
        ++counts.sheets;
        counts.frames += static_cast<int>(list.size());
    }
}

void makeParticles(const Manifest& manifest, const Options& o, Counts& counts) {
    for (const Item& item : manifest.items()) {
        if (item.entry->kind != "particle") continue;
        // One particle item gives two files, the picture at texture= and the property list under
        // the item's own name, both made with the same width and height.
        std::string texture = item.attr("texture");
        Canvas canvas(item.width(), item.height());
        drawStyle(canvas, item);
        writeOrFail(fs::path(o.out) / texture, pngBytes(canvas), counts);
        writeOrFail(fs::path(o.out) / item.name,
                    particlePlist(item.entry->style, fs::path(texture).filename().string(),
                                  item.width(), item.height()),
                    counts);
        ++counts.particles;
    }
}

void makeSounds(const Manifest& manifest, const Options& o, Counts& counts) {
    std::vector<Item> items;
    for (const Item& item : manifest.items()) {
        const std::string& k = item.entry->kind;
        if (k == "sound" || k == "music" || k == "speech") items.push_back(item);
    }
    AudioTools tools = AudioTools::find(o.lame, o.espeak, o.cache);
    // Without a speech line in the list, a missing espeak-ng is not worth a warning.
    bool anySpeech = false;
    for (auto& item : items) anySpeech = anySpeech || item.entry->kind == "speech";
    if (tools.lame.empty()) {
        std::fprintf(stderr,
                     "assetgen: warning: lame is not installed; every sound is written as a "
                     "silent MP3 (install lame and espeak-ng for real sounds)\n");
    } else if (tools.espeak.empty() && anySpeech) {
        std::fprintf(stderr,
                     "assetgen: warning: espeak-ng is not installed; the announcer's lines are "
                     "written as silent MP3s\n");
    }
    // The workers only raise this flag, so the warning comes once after they have ended and not
    // once for each sound.
    std::atomic<bool> failedSpeech{false};
    parallelFor(items.size(), o.jobs, [&](size_t i) {
        bool silent = false;
        std::string mp3 = renderSound(items[i], tools, silent);
        if (silent) {
            ++counts.silent;
            // With both tools found, silence means that one of them failed. When a tool is
            // missing, the silence is expected and was covered by the warnings above.
            if (!tools.lame.empty() && !tools.espeak.empty()) failedSpeech = true;
        }
        // A silent sound is still written and does not fail the run; only empty bytes or a failed
        // write do.
        writeOrFail(fs::path(o.out) / items[i].name, mp3, counts);
        ++counts.sounds;
    });
    if (failedSpeech) {
        std::fprintf(stderr, "assetgen: warning: a tool failed; some sounds are silent\n");
    }
}

void makeFonts(const Manifest& manifest, const Options& o, Counts& counts) {
    FontReport report = installFonts(manifest, o.fontCache, o.out);
    // Fonts that fell back only bring a warning; the run fails only when ok is false.
    if (!report.fellBack.empty()) {
        std::string names;
        for (auto& n : report.fellBack) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr,
                     "assetgen: warning: fonts not fetched, DejaVu stands in for: %s (run "
                     "scripts/setup play with the npm registry reachable, then build again)\n",
                     names.c_str());
    }
    if (!report.ok) {
        std::fprintf(stderr, "assetgen: cannot install the fonts (is fonts-dejavu-core there?)\n");
        counts.failed = true;
    }
}

// Every file the list gives, relative to the asset folder.
std::set<std::string> listedFiles(const Manifest& manifest) {
    // These two are not taken from the list's items, so they are named here; otherwise pruneStale
    // would see the font text file as stale.
    std::set<std::string> files = {kMarker, "fonts/system-fonts.txt"};
    for (const Item& item : manifest.items()) {
        const std::string& k = item.entry->kind;
        // Frames exist only inside their sheet's texture. External names are not counted as files
        // to keep.
        if (k == "frame" || k == "external") continue;
        files.insert(item.name);
        if (k == "sheet") files.insert(item.entry->size);
        if (k == "particle") files.insert(item.attr("texture"));
    }
    return files;
}

// Removes files an older list gave, so a resource dropped from the list cannot linger and hide
// a missing name. Only in a folder this generator made (it holds the marker file).
void pruneStale(const Manifest& manifest, const std::string& out) {
    std::error_code ec;
    if (!fs::exists(fs::path(out) / kMarker, ec)) return;
    std::set<std::string> keep = listedFiles(manifest);
    // Files are removed after the walk, because deleting while the iterator runs leaves it open
    // which entries it still shows.
    std::vector<fs::path> stale;
    // Uses the error code form, so a folder that cannot be read ends the walk instead of throwing;
    // what was found until then is still removed.
    for (auto it = fs::recursive_directory_iterator(out, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Folders are skipped here, so one that loses all its files stays behind empty.
        if (!it->is_regular_file() || it->path().extension() == ".tmp") continue;
        // The marker and the build's stamp.
        if (it->path().filename().string().rfind(kMarker, 0) == 0) continue;
        // Brought to the form of the names in the list: with out set to build/assets,
        // build/assets/ui/a.png becomes ui/a.png, with forward slashes on every platform.
        if (!keep.count(fs::relative(it->path(), out).generic_string()))
            stale.push_back(it->path());
    }
    // An error is passed over, so a file that cannot be removed does not keep the others from
    // going.
    for (const fs::path& p : stale) fs::remove(p, ec);
}

// A grid of every picture and frame with its name, to look the art over (not shipped).
bool writeContactSheet(const Manifest& manifest, const std::string& path) {
    // Draws everything anew from the list and reads none of the written files, so it also works
    // when --only left the pictures out.
    std::vector<Item> items;
    for (const Item& item : manifest.items()) {
        const std::string& k = item.entry->kind;
        // The limit is on the area, to leave out large backgrounds: 1000 by 1000 is shown, 1920 by
        // 1080 (2073600) is not.
        if ((k == "image" || k == "frame") && item.width() * item.height() < 1500000) {
            items.push_back(item);
        }
    }
    const int cell = 150, label = 14, columns = 16;
    // Rounds up, so a last row that is not full gets its space: 16 items need 1 row, 17 need 2.
    int rows = static_cast<int>((items.size() + columns - 1) / columns);
    Canvas sheet(columns * cell, rows * (cell + label));
    cairo_t* c = sheet.cr();
    cairo_set_source_rgb(c, 0.3, 0.3, 0.32);
    cairo_paint(c);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        Canvas one(item.width(), item.height());
        drawStyle(one, item);
        // Items fill the grid row by row. Item 17 is in column 1 of row 1, at x 150 and y 164, as
        // each row is a cell plus its label.
        double x = static_cast<double>(i % columns) * cell;
        double y = static_cast<double>(i / columns) * (cell + label);
        // Leaves at least 3 pixels on each side and never enlarges: a picture 288 wide and no
        // taller gets 144 / 288 = 0.5, a small one keeps its size.
        double scale = std::min(1.0, (cell - 6.0) / std::max(item.width(), item.height()));
        // The move and scale below hold for this picture only; without the restore they would add
        // up from cell to cell and distort the names.
        cairo_save(c);
        cairo_translate(c, x + (cell - item.width() * scale) / 2,
                        y + (cell - item.height() * scale) / 2);
        cairo_scale(c, scale, scale);
        cairo_set_source_surface(c, one.surface(), 0, 0);
        cairo_paint(c);
        cairo_restore(c);
        std::string name = fs::path(item.name).filename().string();
        sheet.text(name, Font::Body, 9, x + cell / 2.0, y + cell + label / 2.0, pal::ivory,
                   cell - 4);
    }
    return writeIfChanged(path, pngBytes(sheet));
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool help = false;
    // Exit codes: 2 for a command line that cannot be used, 1 for a bad list or a failed write, 0
    // when all is well.
    if (std::string error = parseArgs(argc, argv, o, help); !error.empty()) {
        std::fprintf(stderr, "ovantis-assetgen: %s\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // hardware_concurrency may give 0 when the number of cores is not known, hence the lower bound
    // of 1.
    if (o.jobs == 0) o.jobs = std::max(1u, std::thread::hardware_concurrency());
    // With --out build/assets the cache becomes build/assetgen-cache, outside the folder that
    // pruneStale walks.
    if (o.cache.empty()) o.cache = (fs::path(o.out).parent_path() / "assetgen-cache").string();
    if (o.fontCache.empty()) o.fontCache = ".cache/fonts";
    std::string error;
    auto manifest = Manifest::load(o.manifest, error);
    // Nothing has been written up to here, so a list with a mistake leaves the asset folder as it
    // was.
    if (!manifest || !validate(*manifest, error)) {
        std::fprintf(stderr, "assetgen: %s: %s\n", o.manifest.c_str(), error.c_str());
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    Counts counts;
    std::error_code ec;
    // Only a missing or empty folder gets the marker, so one that already held other files is
    // never pruned. This must come before the make functions, which would fill the folder.
    if (!fs::exists(o.out, ec) || fs::is_empty(o.out, ec)) {
        fs::create_directories(o.out, ec);
        writeIfChanged((fs::path(o.out) / kMarker).string(),
                       "Written by ovantis-assetgen from its asset list; files it does not list "
                       "are removed.\n");
    }
    // The commas around both texts make only whole names match: "images,fonts" holds ",fonts," but
    // "font" does not count as fonts. The list must be written without spaces.
    auto wanted = [&](const std::string& part) {
        return o.only.empty() || ("," + o.only + ",").find("," + part + ",") != std::string::npos;
    };
    if (wanted("images")) {
        makeImages(*manifest, o, counts);
        makeSheets(*manifest, o, counts);
        makeParticles(*manifest, o, counts);
    }
    if (wanted("sounds")) makeSounds(*manifest, o, counts);
    // A run for only some of the parts removes nothing. This comes before makeFonts, so the files
    // that step installs in this run are not looked at.
    if (wanted("images") && wanted("sounds")) pruneStale(*manifest, o.out);
    if (wanted("fonts")) makeFonts(*manifest, o, counts);
    if (!o.contactSheet.empty() && !writeContactSheet(*manifest, o.contactSheet)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", o.contactSheet.c_str());
        counts.failed = true;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Returns before the stamp is written: after a failure it keeps its old time, and the build
    // does not take the assets for finished.
    if (counts.failed) return 1;
    if (wanted("images") || wanted("sounds")) {
        std::printf(
            "assetgen: %d pictures, %d sheets (%d frames), %d particle files, %d sounds "
            "(%d silent) in %.1f s on %u threads\n",
            counts.images.load(), counts.sheets.load(), counts.frames.load(),
            counts.particles.load(), counts.sounds.load(), counts.silent.load(), seconds, o.jobs);
    }
    if (!o.stamp.empty()) {
        // Always rewritten: the build compares its time with the generator's and the list's.
        FILE* f = std::fopen(o.stamp.c_str(), "w");
        // The text may sit in the buffer until the file is closed, so a full disk may show only in
        // the result of fclose.
        if (!f || std::fputs("done\n", f) < 0 || std::fclose(f) != 0) return 1;
    }
    return 0;
}

// The payload cipher against OpenSSL's software AES-128-CBC, ResponsePacket::create of a full
// sign-in answer against a bare rapidjson parse, and one reward-counter change. Each pair is
// measured in the same run and its ratio printed at the end.
//
// OpenSSL is held to its portable code: unless OPENSSL_ia32cap is set already, the program
// runs itself again with OPENSSL_ia32cap="~0x200000200000000" (no AES-NI, no carry-less multiply).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/account/UserData.h"
#include "game/net/EncryptUtil.h"
#include "game/net/ResponsePacket.h"

namespace {

// A login-sized payload: 120 characters of Base64 text, what the envelope enciphers.
const std::string kPayload = [] {
    // Multiplying by 37, an odd number, walks through all 64 letters before one comes round again:
    // i = 0, 1, 2 give indexes 11, 48 and 21, so the text starts "LwV". The first 64 characters
    // all differ and the other 56 repeat the start. The text is fixed, so every run enciphers the
    // same bytes.
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text(120, 'A');
    for (size_t i = 0; i < text.size(); ++i) text[i] = alphabet[(i * 37 + 11) % 64];
    return text;
}();

void BM_EncryptUtilEncrypt(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(EncryptUtil::Encrypt(kPayload));
    state.SetBytesProcessed(state.iterations() * kPayload.size());
}
BENCHMARK(BM_EncryptUtilEncrypt);

// The same work through OpenSSL: key set-up, the zero-padded text in CBC, upper-case hex.
void BM_OpenSslAes128Cbc(benchmark::State& state) {
    // Key and chaining block come from the cipher being measured, so both benchmarks do the same
    // work. AES-128-CBC reads 16 bytes from each pointer, so both settings need at least that
    // many.
    const CipherSettings& settings = EncryptUtil::cipherSettings();
    // One context serves all passes; its allocation stays outside the timed loop, while the key
    // set-up is repeated inside it.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const EVP_CIPHER* cipher = EVP_aes_128_cbc();
    static const char digits[] = "0123456789ABCDEF";
    for (auto _ : state) {
        // 120 bytes of text rounded up to whole 16-byte blocks make 128, the last 8 staying zero.
        // The buffer is cleared in every pass as part of the work. A longer kPayload needs a
        // larger buffer here, since memcpy checks nothing.
        unsigned char plain[128] = {};
        std::memcpy(plain, kPayload.data(), kPayload.size());
        unsigned char sealed[128 + 16];
        int n = 0, tail = 0;
        EVP_EncryptInit_ex(ctx, cipher, nullptr,
                           reinterpret_cast<const unsigned char*>(settings.key.data()),
                           reinterpret_cast<const unsigned char*>(settings.chain.data()));
        // The zero bytes already fill the last block. With OpenSSL's own padding left on, a whole
        // extra block would follow and the hex would grow from 256 to 288 characters.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, sealed, &n, plain, sizeof plain);
        // With padding off and only whole blocks given, n is already 128 and this call adds
        // nothing, so tail stays 0.
        EVP_EncryptFinal_ex(ctx, sealed + n, &tail);
        std::string hex(2 * (n + tail), '0');
        for (int i = 0; i < n + tail; ++i) {
            // High half first: the byte 0x3A becomes "3A".
            hex[2 * i] = digits[sealed[i] >> 4];
            hex[2 * i + 1] = digits[sealed[i] & 15];
        }
        benchmark::DoNotOptimize(hex);
    }
    EVP_CIPHER_CTX_free(ctx);
    // Counts the 120 bytes of text, not the 128 enciphered, so the rate is on the same footing as
    // BM_EncryptUtilEncrypt.
    state.SetBytesProcessed(state.iterations() * kPayload.size());
}
BENCHMARK(BM_OpenSslAes128Cbc);

// A full sign-in answer: the player, the configuration, three collection tables of 15 x 16
// flags, the event and three promotions.
std::string signInAnswer() {
    std::string flags;
    for (int c = 0; c < 15; ++c) {
        flags += c ? ",[" : "[";
        // The comparison gives a bool, which to_string writes as 1 or 0. Row 0 starts 1,0,0,1 and
        // row 1 starts 0,0,1,0, so each row is shifted by one against the row before.
        for (int p = 0; p < 16; ++p) flags += (p ? "," : "") + std::to_string((c + p) % 3 == 0);
        flags += "]";
    }
    auto promotion = [](int i) {
        std::string n = std::to_string(i);
        return R"({"picture":"https://cdn.game.example/Ovantis/images/promotion/promo_)" + n +
               R"(_banner_wide.png","picture_pop":"https://cdn.game.example/Ovantis/images/promotion/promo_)" +
               n +
               R"(_popup_large.png","url":"https://game.example/Ovantis/promotion/landing?id=)" +
               n + R"(&src=lobby","promotion_game_id":")" + std::to_string(i + 1) +
               R"(","open_probability":"40","status":"3"})";
    };
    // The player's numbers are quoted strings while most of the configuration holds bare numbers,
    // so the answer takes a parser through both forms. The same flags text fills all three
    // collection tables.
    return R"({"result_packet":{"status":0,"message":"Welcome back to the Valley of the Kings"},)"
           R"("user_packet":{"user_id":"1048576","user_code":"OVB-7F3K-22QX","facebook_id":"10158837462019384",)"
           R"("facebook_name":"Nefertari Amunet","facebook_pic":"https://graph.social.example/10158837462019384/picture?type=large",)"
           R"("apple_user":"","apple_name":"","auth_type":"FB","level":"37","exp":"184250","min_exp":"180000",)"
           R"("max_exp":"195000","coins":"1250340","chips":"4820","keys":"57","item_coins":"3","item_chips":"2",)"
           R"("item_single":"5","item_double":"4","item_instant":"1","item_chest":"2","msg_count":"6",)"
           R"("bonus_date":"13254","tournament_rest_time":"40211","new_game":"OFF","new_flag":"0"},)"
           R"("config_packet":{"player_count":48,"percent":35,"item_cool":12,"item_cool_tournament":15,)"
           R"("collection_not_duplicate":70,"chest_xp":[50,250],"chest_chip":[1,6],"chest_coin":[100,900],)"
           R"("chest_key":[1,3],"item_xp":[10,40],"item_chip":[1,2],"item_coin":[20,120],"item_key":[1,1],)"
           R"("reward_xp":[100,400],"reward_chip":[2,8],"reward_coin":[200,1500],"daub_xp":5,)"
           R"("item_p":[20,20,25,15,5,15],"item_a":[10,10,30,30,10,10]},)"
           R"("collection_packet":[)" +
           flags + R"(],"tournament_collection_packet":[)" + flags +
           R"(],"special_collection_packet":[)" + flags +
           R"(],)"
           R"("event_notice":{"id":"2024","picture":"https://cdn.game.example/Ovantis/images/event/festival_of_opet_main.png",)"
           R"("product_id":["com.corvane.ovantis.chips_pack_1","com.corvane.ovantis.chips_pack_2","com.corvane.ovantis.chips_pack_3"],)"
           R"("button_position":[{"x":180.5,"y":120},{"x":400,"y":120},{"x":620.5,"y":120}],)"
           R"("button_name":["btn_event_buy_small.png","btn_event_buy_medium.png","btn_event_buy_large.png"]},)"
           R"("promotion_packet":)" +
           promotion(1) + R"(,"promotion_packet2":)" + promotion(2) + R"(,"promotion_packet3":)" +
           promotion(3) + "}";
}

// The answer as a server that writes ", " and ": " between items sends it.
std::string spaced(const std::string& json) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        out += c;
        if (inString) {
            // The character after a backslash is copied at once, so an escaped quote does not
            // count as the end of the string.
            if (c == '\\')
                out += json[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == ':') {
            out += ' ';
        }
    }
    return out;
}

// Built once before main runs, so both parsing benchmarks read the very same bytes and building
// them is never timed.
const std::string kAnswer = spaced(signInAnswer());

void BM_ResponsePacketCreate(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ResponsePacket::create(kAnswer));
        // Clearing inside the loop puts the cost of letting go of pooled objects into each pass
        // and keeps them from piling up over the run.
        engine::AutoreleasePool::current().clear();  // the end of the frame
    }
    state.SetBytesProcessed(state.iterations() * kAnswer.size());
    state.counters["body_bytes"] = static_cast<double>(kAnswer.size());
}
BENCHMARK(BM_ResponsePacketCreate);

void BM_RapidJsonParse(benchmark::State& state) {
    for (auto _ : state) {
        // Declared inside the loop, so building and freeing the document are both timed, as the
        // pool's clearing is in BM_ResponsePacketCreate.
        rapidjson::Document document;
        document.Parse(kAnswer.data(), kAnswer.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    state.SetBytesProcessed(state.iterations() * kAnswer.size());
}
BENCHMARK(BM_RapidJsonParse);

void BM_SetRewardChange(benchmark::State& state) {
    UserData* user = UserData::getInstance();
    // UserData is one shared object, so the counter is set up here once and then carries its state
    // from pass to pass.
    user->initRewardData();
    for (auto _ : state) user->setRewardChange(RewardDataType::Exp, 5);
    benchmark::DoNotOptimize(user->getRewardData(RewardDataType::Exp));
}
BENCHMARK(BM_SetRewardChange);

// Prints the usual table, then each ratio of a benchmark to its reference from this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one CPU time per benchmark. A later entry overwrites an earlier one, so with
    // repetitions a mean that follows the single runs is what stays; median and deviation are
    // passed over. The time is per iteration in the benchmark's own unit, so both sides of a ratio
    // must be registered with the same unit.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    // The names given here must match the benchmark functions exactly, as they are the keys that
    // ReportRuns stored.
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("BM_EncryptUtilEncrypt", "BM_OpenSslAes128Cbc", 1.5);
        ratio("BM_ResponsePacketCreate", "BM_RapidJsonParse", 1.5);
        std::printf("body of the sign-in answer: %zu bytes; OPENSSL_ia32cap=%s\n", kAnswer.size(),
                    std::getenv("OPENSSL_ia32cap"));
    }

private:
    void ratio(const char* ours, const char* reference, double goal) {
        // A filter on the command line may leave out one side of a pair; then no ratio is printed.
        // Asking count first also keeps operator[] from adding an empty entry.
        if (!cpu_.count(ours) || !cpu_.count(reference) || cpu_[reference] <= 0) return;
        // 900 ns against 600 ns prints 1.50. The goal is only shown beside it and does not change
        // the exit code.
        double r = cpu_[ours] / cpu_[reference];
        std::printf("ratio %s / %s = %.2f (goal at most %.1f)\n", ours, reference, r, goal);
    }
    std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
    // This test also ends the restart: the second process inherits the variable and goes straight
    // on. A mask the user has set, even an empty one, is kept.
    if (!std::getenv("OPENSSL_ia32cap")) {
        setenv("OPENSSL_ia32cap", "~0x200000200000000", 1);
        // execv returns only when it fails, so the message below is reached in that case alone and
        // the benchmarks then run in this process.
        execv("/proc/self/exe", argv);  // OpenSSL reads the mask when it loads
        std::perror("net_bench: cannot run itself again; OpenSSL may use AES-NI");
    }
    // Takes the library's own flags out of argv, so whatever is left for the next check is
    // unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

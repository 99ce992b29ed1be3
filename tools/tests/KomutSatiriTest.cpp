// The developer tools as a person runs them: the usage on --help, refusals of unknown
// options and wrong arguments that name the mistake and write nothing, and the model
// archive command's messages, which say what to do.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Model/testing/TinyModel.hpp"
#include "Platform/testing/TempFolder.hpp"
#include "Platform/testing/TimeLimits.hpp"

namespace {

namespace fs = std::filesystem;

struct Cikti {
    int durum = -1;  // exit status; -1 when it did not exit normally
    std::string cikis;
    std::string hata;
};

std::string oku(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs `program` with `argumanlar` in the folder `calisma`; its output goes to files beside
// it, so only what the tool writes lands in `calisma`.
Cikti calistir(const std::string& program, const std::vector<std::string>& argumanlar,
               const fs::path& calisma, const fs::path& ciktilar) {
    const std::string cikisYolu = (ciktilar / "stdout").string();
    const std::string hataYolu = (ciktilar / "stderr").string();
    std::vector<std::string> tum{program};
    tum.insert(tum.end(), argumanlar.begin(), argumanlar.end());
    std::vector<char*> argv;
    for (auto& a : tum) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(cikisYolu.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(hataYolu.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(calisma.c_str()) != 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    Cikti c;
    if (pid < 0) return c;
    // A bound on a hang only: the tools answer in well under a second.
    const auto son = std::chrono::steady_clock::now() + platform::testing::kStateLimit;
    int durum = 0;
    while (::waitpid(pid, &durum, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > son) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &durum, 0);
            ADD_FAILURE() << program << " did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(durum)) c.durum = WEXITSTATUS(durum);
    c.cikis = oku(ciktilar / "stdout");
    c.hata = oku(ciktilar / "stderr");
    return c;
}

std::vector<std::string> icerik(const fs::path& klasor) {
    std::vector<std::string> adlar;
    for (const auto& g : fs::recursive_directory_iterator(klasor))
        adlar.push_back(fs::relative(g.path(), klasor).string());
    std::sort(adlar.begin(), adlar.end());
    return adlar;
}

class KomutSatiri : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(calisma);
        fs::create_directories(ciktilar);
    }
    Cikti calistir(const std::string& program, const std::vector<std::string>& argumanlar) {
        return ::calistir(program, argumanlar, calisma, ciktilar);
    }
    // A checkpoint folder as downloaded, in the working folder.
    void checkpointYaz(const std::string& ad) {
        platform::testing::writeTinyCheckpoint(calisma / ad);
    }

    platform::testing::TempFolder dir;
    fs::path calisma = dir / "calisma";
    fs::path ciktilar = dir / "ciktilar";
};

const std::string kTiny = SAKVEL_SIGLIP_TINY;
const std::string kArsiv = SAKVEL_MODEL_ARSIVI;

// Every line that is no real run: the usage on its standard output with 0, or a message
// naming the mistake on its standard error with 2; nothing is made either way.
TEST_F(KomutSatiri, YardimVeReddedilenSatirlarHicbirSeyYazmaz) {
    struct Satir {
        const std::string* arac;
        std::vector<std::string> argumanlar;
        int durum;
        const char* beklenen;  // in the standard output for 0, in the standard error otherwise
    } tablo[] = {
        {&kTiny, {"--help"}, 0, "usage: sakvel-siglip-tiny <folder> [options]"},
        {&kTiny, {"-h"}, 0, "--dtype TYPE"},
        {&kTiny, {"cikti", "--width", "8", "--help"}, 0, "usage: sakvel-siglip-tiny"},
        {&kTiny, {}, 2, "sakvel-siglip-tiny: no folder given"},
        {&kTiny, {"--bogus"}, 2, "unknown option '--bogus'"},
        {&kTiny, {"cikti", "--bogus"}, 2, "unknown option '--bogus'"},
        {&kTiny, {"cikti", "-x"}, 2, "unknown option '-x'"},
        {&kTiny, {"cikti", "ikinci"}, 2, "one folder expected, got 2"},
        {&kTiny, {"cikti", "--width"}, 2, "--width needs a value"},
        {&kTiny, {"cikti", "--width", "abc"}, 2,
         "--width takes a whole number from 1 to 65536, not 'abc'"},
        {&kTiny, {"cikti", "--layers", "0"}, 2, "--layers takes a whole number from 1"},
        {&kTiny, {"cikti", "--heads", "4x"}, 2, "not '4x'"},
        {&kTiny, {"cikti", "--seed", "-1"}, 2, "--seed takes a whole number from 0"},
        {&kTiny, {"cikti", "--seed", "1", "--seed", "2"}, 2, "--seed is given twice"},
        {&kTiny, {"cikti", "--dtype", "int8"}, 2,
         "--dtype takes float32, float16 or bfloat16, not 'int8'"},
        {&kArsiv, {"--help"}, 0,
         "usage: sakvel-model-arsivi <checkpoint folder> <model folder> [--zip <archive.zip>]"},
        {&kArsiv, {"hf", "model", "-h"}, 0, "modeller/so400m"},
        {&kArsiv, {}, 2, "expects two folders, the checkpoint folder and the model folder"},
        {&kArsiv, {"hf"}, 2, "expects two folders"},
        {&kArsiv, {"hf", "model", "fazla"}, 2, "not 3"},
        {&kArsiv, {"hf", "model", "--zap"}, 2, "unknown option '--zap'"},
        {&kArsiv, {"hf", "model", "--zip"}, 2, "--zip needs a value"},
        {&kArsiv, {"hf", "model", "--dtype", "int8"}, 2,
         "--dtype takes float16, float32 or bfloat16, not 'int8'"},
    };
    for (const Satir& s : tablo) {
        std::string satir = *s.arac == kTiny ? "sakvel-siglip-tiny" : "sakvel-model-arsivi";
        for (const auto& a : s.argumanlar) satir += " " + a;
        SCOPED_TRACE(satir);
        const Cikti c = calistir(*s.arac, s.argumanlar);
        EXPECT_EQ(c.durum, s.durum);
        if (s.durum == 0) {
            EXPECT_NE(c.cikis.find(s.beklenen), std::string::npos) << c.cikis;
            EXPECT_EQ(c.hata, "");
        } else {
            EXPECT_NE(c.hata.find(s.beklenen), std::string::npos) << c.hata;
            EXPECT_NE(c.hata.find("--help' for its usage"), std::string::npos) << c.hata;
            EXPECT_EQ(c.cikis, "");
        }
        EXPECT_EQ(icerik(calisma), std::vector<std::string>{}) << "something was made";
    }
}

// "--" ends the options: a folder named like an option is still written when asked for.
TEST_F(KomutSatiri, CizgiCizgiSonrasiAdOlur) {
    const Cikti c = calistir(kTiny, {"--width", "16", "--", "--help"});
    EXPECT_EQ(c.durum, 0) << c.hata;
    EXPECT_TRUE(fs::is_regular_file(calisma / "--help" / "model.safetensors"));
}

// The model archive command's refusals say what is wrong and what to do, and write nothing.
TEST_F(KomutSatiri, ModelArsiviNeYapilacaginiSoyler) {
    checkpointYaz("hf");
    fs::create_directories(calisma / "eksik");
    fs::copy_file(calisma / "hf" / "config.json", calisma / "eksik" / "config.json");
    fs::copy_file(calisma / "hf" / "tokenizer.json", calisma / "eksik" / "tokenizer.json");
    fs::create_directories(calisma / "dolu");
    std::ofstream(calisma / "dolu" / "eski.txt") << "eski";
    std::ofstream(calisma / "var.zip") << "eski";
    std::ofstream(calisma / "dosya") << "x";
    const auto once = icerik(calisma);

    struct Satir {
        std::vector<std::string> argumanlar;
        std::vector<const char*> beklenenler;
    } tablo[] = {
        {{"yok", "model"},
         {"there is no checkpoint folder 'yok'", "Give the folder you downloaded"}},
        {{"dosya", "model"}, {"'dosya' is a file, not a folder"}},
        {{"eksik", "model"},
         {"the checkpoint folder 'eksik' has no model.safetensors, tokenizer_config.json and "
          "special_tokens_map.json",
          "Download them from the same model's page on Hugging Face",
          "base patch16 224 for Fast, so400m patch14 384 for Best"}},
        {{"hf", "dolu"},
         {"the model folder 'dolu' already exists and is not empty",
          "Give a new folder, or move the old one away first"}},
        {{"hf", "dosya"}, {"the model folder 'dosya' already exists as a file"}},
        {{"hf", "model", "--zip", "var.zip"},
         {"the archive 'var.zip' already exists", "Give a new file name"}},
        {{"hf", "model", "--zip", "yok/a.zip"},
         {"there is no folder 'yok' for the archive 'yok/a.zip'", "Make the folder first"}},
    };
    for (const Satir& s : tablo) {
        SCOPED_TRACE(s.argumanlar[0] + " " + s.argumanlar[1]);
        const Cikti c = calistir(kArsiv, s.argumanlar);
        EXPECT_EQ(c.durum, 1);
        for (const char* b : s.beklenenler)
            EXPECT_NE(c.hata.find(b), std::string::npos) << c.hata;
        EXPECT_EQ(icerik(calisma), once) << "something was written";
    }

    // A checkpoint that is no SigLIP 2 checkpoint: the error, the advice, and no model
    // folder left behind.
    std::ofstream(calisma / "hf" / "model.safetensors", std::ios::trunc) << "bozuk";
    const Cikti bozuk = calistir(kArsiv, {"hf", "model"});
    EXPECT_EQ(bozuk.durum, 1);
    EXPECT_NE(bozuk.hata.find("Nothing was written. Check that 'hf' holds a whole SigLIP 2 "
                              "checkpoint"),
              std::string::npos)
        << bozuk.hata;
    EXPECT_FALSE(fs::exists(calisma / "model"));
}

TEST_F(KomutSatiri, ModelArsiviYazarVeYeriniSoyler) {
    checkpointYaz("hf");
    fs::create_directories(calisma / "bos");  // an empty folder given is used
    const Cikti c = calistir(kArsiv, {"hf", "bos", "--zip", "sakvel-test-1.zip"});
    ASSERT_EQ(c.durum, 0) << c.hata;
    EXPECT_NE(c.cikis.find("model folder written: bos"), std::string::npos) << c.cikis;
    // The tiny checkpoint is neither of the two models.
    EXPECT_NE(c.cikis.find("neither Fast (base patch16 224) nor Best"), std::string::npos)
        << c.cikis;
    EXPECT_TRUE(fs::exists(calisma / "bos" / "goruntu.mlpackage"));
    EXPECT_TRUE(fs::exists(calisma / "sakvel-test-1.zip"));
}

}  // namespace

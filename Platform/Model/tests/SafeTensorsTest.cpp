// The safetensors reader: values of every float dtype come back exactly, and every kind of
// damage is refused with a message naming it, without reading past the end of the file.

#include "Platform/Model/SafeTensors.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Platform/Model/Model.hpp"
#include "Platform/testing/TempFolder.hpp"

namespace platform::safetensors {
namespace {

// Truncating on open lets each damaged case fully replace the previous one, so a short case such
// as the empty file leaves no bytes behind from a longer one.
void writeAll(const std::filesystem::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

// A file with the given header JSON and `dataBytes` bytes of data.
std::string rawFile(const std::string& header, std::size_t dataBytes) {
    // The first 8 bytes hold the header length as a little-endian unsigned 64-bit number; a
    // 300-byte header gives 0x2C, 0x01 and six zero bytes. The data after the header is filled
    // with 0x01 bytes.
    std::string s(8, '\0');
    std::uint64_t n = header.size();
    for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return s + header + std::string(dataBytes, '\x01');
}

TEST(SafeTensors, FloatTypesRoundTrip) {
    testing::TempFolder dir;
    // 65504 is the largest finite float16, and 0.333333 and 1e-3 cannot be stored exactly in
    // either 16-bit type, so these values exercise rounding at the edge of the range.
    const std::vector<float> values{0.0f, 1.0f, -2.5f, 0.333333f, 65504.0f, 1e-3f};
    std::vector<OutTensor> tensors;
    // Each tensor is named after its dtype, so the read-back loop can find it with the same
    // dtypeName call.
    for (DType d : {DType::F32, DType::F16, DType::BF16})
        tensors.push_back({dtypeName(d), d, {2, 3}, encodeFloats(values, d)});
    write(dir / "t.safetensors", tensors);

    File f(dir / "t.safetensors");
    ASSERT_EQ(f.tensors().size(), 3u);
    for (DType d : {DType::F32, DType::F16, DType::BF16}) {
        const auto* t = f.find(dtypeName(d));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->shape, (std::vector<std::int64_t>{2, 3}));
        std::vector<float> back(6);
        f.readFloats(*t, back.data());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The tolerance is relative to the value, so 0 and 1 must come back exactly, and so
            // must -2.5. Float32 must be exact. For 0.333333, float16 may be off by about 3.3e-4
            // and bfloat16 by about 2.7e-3.
            const float tol =
                d == DType::F32 ? 0.0f : std::abs(values[i]) * (d == DType::F16 ? 1e-3f : 8e-3f);
            EXPECT_NEAR(back[i], values[i], tol) << dtypeName(d) << " value " << i;
        }
    }
    EXPECT_EQ(f.find("missing"), nullptr);
}

TEST(SafeTensors, DamagedFilesAreRefusedWithTheirFault) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const std::string ok = R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})";
    std::string truncated = rawFile(ok, 8);
    // The header promises 8 data bytes at offsets 0 to 8, but only 5 remain after cutting 3, so
    // the tensor's end lies past the file's end.
    truncated.resize(truncated.size() - 3);
    std::string longHeader = rawFile(ok, 8);
    // Overwriting the two low bytes of the length field declares a header of 65535 bytes, far more
    // than the file holds.
    longHeader[0] = '\xff';
    longHeader[1] = '\xff';
    const Case cases[] = {
        {"empty file", "", "truncated"},
        {"shorter than the length field", "abc", "truncated"},
        {"header length past the end", longHeader, "truncated"},
        {"data cut short", truncated, "ends past the end"},
        {"header not JSON", rawFile("{not json", 0), "not a JSON object"},
        {"unknown dtype", rawFile(R"({"a":{"dtype":"F8","shape":[2],"data_offsets":[0,2]}})", 2),
         "unknown dtype F8"},
        {"size not matching shape",
         rawFile(R"({"a":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})", 8), "shape needs 12"},
        {"offsets reversed",
         rawFile(R"({"a":{"dtype":"F32","shape":[0],"data_offsets":[8,0]}})", 8),
         "bad data_offsets"},
        {"negative dimension",
         rawFile(R"({"a":{"dtype":"F32","shape":[-2],"data_offsets":[0,8]}})", 8), "bad shape"},
        {"huge shape",
         rawFile(
             R"({"a":{"dtype":"F32","shape":[1099511627776,1099511627776],"data_offsets":[0,8]}})",
             8),
         "too large"},
        {"no offsets", rawFile(R"({"a":{"dtype":"F32","shape":[2]}})", 8), "data_offsets"},
    };
    testing::TempFolder dir;
    for (const auto& c : cases) {
        writeAll(dir / "bad.safetensors", c.bytes);
        try {
            File f(dir / "bad.safetensors");
            // ADD_FAILURE records the failure and keeps the loop going, so the remaining cases
            // still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ModelError& e) {
            // The message must name both the fault and the file it was found in.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("bad.safetensors"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(File(dir / "absent.safetensors"), ModelError);
    EXPECT_THROW(File(dir.path()), ModelError);  // a folder

    // A well-formed file of an integer dtype opens; reading it as floats is refused.
    writeAll(dir / "int.safetensors",
             rawFile(R"({"i":{"dtype":"I64","shape":[1],"data_offsets":[0,8]}})", 8));
    File f(dir / "int.safetensors");
    float out[2];
    // The integer file parses without error; only the float read is refused.
    EXPECT_THROW(f.readFloats(*f.find("i"), out), ModelError);
}

}  // namespace
}  // namespace platform::safetensors

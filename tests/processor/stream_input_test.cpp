// The input colour-space list per colour-space mode and switches, its lookups and its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processor/video/stream_input.h"
#include "state/global_settings.h"

namespace quenatix::processor::video {
namespace {

// Sets the three process-wide settings for one test and puts the old ones back.
class ScopedSettings {
public:
    // Reads the old values in the initialiser list before the body overwrites them, so the
    // destructor can put them back.
    ScopedSettings(std::int32_t mode, bool extended, bool camera)
        : mode_(color_space_mode()), extended_(extended_input_spaces_enabled()), camera_(camera_input_enabled()) {
        set_color_space_mode(mode);
        set_extended_input_spaces_enabled(extended);
        set_camera_input_enabled(camera);
    }
    ~ScopedSettings() {
        set_color_space_mode(mode_);
        set_extended_input_spaces_enabled(extended_);
        set_camera_input_enabled(camera_);
    }

private:
    std::int32_t mode_;
    bool extended_, camera_;
};

// Ids in list order, so a whole list compares as one vector.
std::vector<std::string> ids(const StreamInputPlugin& list) {
    std::vector<std::string> out;
    for (const StreamSpace& s : list.entries()) out.push_back(s.id);
    return out;
}

// An absolute-difference tolerance of zero makes this an exact comparison with the identity
// matrix.
bool is_identity_matrix(const arma::fmat44& m) { return arma::approx_equal(m, arma::fmat44(arma::fill::eye), "absdiff", 0.0f); }

TEST(StreamInputPlugin, ListsPerModeAndSwitch) {
    const std::vector<std::string> standard = {"rec_709_g22", "rec_2020_g22", "apple_gamma"};
    const std::vector<std::string> extended = {"aces_cct_ap1", "dvr_wg_rec709", "dvr_wg_intermediate", "cineon_log"};
    // Takes the first list by value and returns it extended, so the shared lists above stay
    // unchanged.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::int32_t mode;
        bool extended, camera;
        std::vector<std::string> expected;
    };
    // Modes 0, 1 and 4 list the standard entries, then the extended ones if that switch is on,
    // then the camera if that switch is on. Modes 2 and 3 ignore both switches and list a single
    // entry.
    const Case cases[] = {
        {4, false, false, standard},
        {0, false, false, standard},
        {4, true, false, join(standard, extended)},
        {0, true, false, join(standard, extended)},
        {4, false, true, join(standard, {"camera"})},
        {1, true, true, join(join(standard, extended), {"camera"})},
        {0, true, true, join(join(standard, extended), {"camera"})},
        {2, true, true, {"aces_linear"}},
        {2, false, false, {"aces_linear"}},
        {3, true, true, {"aces_cct_ap1"}},
        {3, false, false, {"aces_cct_ap1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " extended " << c.extended << " camera " << c.camera);
        // The settings must be in place before the list is constructed, since each case builds a
        // new list after changing them.
        ScopedSettings settings(c.mode, c.extended, c.camera);
        const StreamInputPlugin list;
        EXPECT_EQ(ids(list), c.expected);
        // An assert, so that a wrong count stops the case before the default record is compared.
        ASSERT_EQ(list.count(), c.expected.size());
        // The default record is the first entry.
        EXPECT_EQ(list.get_default().id, c.expected.front());
        EXPECT_EQ(list.get_default().expandable, list.get(0).expandable);
    }
}

TEST(StreamInputPlugin, StandardEntriesAfterTheLoadSettings) {
    // Mode 4 with both switches off gives just the three standard entries.
    ScopedSettings settings(4, false, false);
    const StreamInputPlugin list;
    const char* names[] = {"Rec.709", "Rec.2020", "Apple Gamma 2.0"};
    for (std::size_t i = 0; i < 3; ++i) {
        const StreamSpace& s = list.get(static_cast<std::int64_t>(i));
        EXPECT_EQ(s.name, names[i]);
        EXPECT_EQ(s.type, QNTX_ColorSpace);
        EXPECT_EQ(s.expandable, 1u);
        EXPECT_EQ(s.transform_lut.is_identity, 1u);
        EXPECT_EQ(s.transform_lut.forward.enabled, 0u);
        EXPECT_EQ(s.transform_lut.inverse.enabled, 0u);
        EXPECT_TRUE(is_identity_matrix(s.transform_func.cs_forward_matrix));
        EXPECT_TRUE(is_identity_matrix(s.transform_func.cs_inverse_matrix));
    }
    // Only the first two standard entries have an identity transform function; the third sets a
    // gamma curve.
    EXPECT_EQ(list.get(0).transform_func.is_identity, 1u);
    EXPECT_EQ(list.get(0).transform_func.cs_params.gamma.enabled, 0u);
    EXPECT_EQ(list.get(1).transform_func.is_identity, 1u);

    const QNTX_StreamSpace_TransformFunc& apple = list.get(2).transform_func;
    EXPECT_EQ(apple.is_identity, 0u);
    EXPECT_EQ(apple.cs_params.gamma.enabled, 1u);
    EXPECT_EQ(apple.cs_params.gamma.base, 1.1111112f);
    EXPECT_EQ(apple.cs_params.gamma.lin_side_coeff, 1.0f);
    EXPECT_EQ(apple.cs_params.gamma.lin_side_slope, 1.0f);
    EXPECT_EQ(apple.cs_params.gamma.lin_side_break, 0.0f);
    EXPECT_EQ(apple.cs_params.gamma.gamma_side_break, 0.0f);
    EXPECT_EQ(apple.cs_params.gamma.lin_side_offset, 0.0f);
    EXPECT_EQ(apple.cs_params.log.enabled, 0u);

    EXPECT_EQ(list.get_default().id, "rec_709_g22");
    EXPECT_EQ(list.get_default().name, "Rec.709");
    EXPECT_EQ(list.get_default().expandable, 1u);
}

TEST(StreamInputPlugin, LookupsAndTheDefaultRecord) {
    ScopedSettings settings(4, false, false);
    const StreamInputPlugin list;
    // Id and name lookups are separate and need exact matches: a name passed as an id, or an id
    // passed as a name, gives -1.
    EXPECT_EQ(list.find_by_id("rec_2020_g22"), 1);
    EXPECT_EQ(list.find_by_id("Rec.2020"), -1);
    EXPECT_EQ(list.find_by_name("Rec.2020"), 1);
    EXPECT_EQ(list.find_by_name("rec_2020_g22"), -1);
    EXPECT_EQ(list.find_by_id("REC_709_G22"), -1);  // case-sensitive
    EXPECT_EQ(list.find_by_id(""), -1);
    EXPECT_EQ(list.find_by_name("Apple Gamma 2.0"), 2);

    // An index that is negative or not below the count gives a reference to the default record
    // itself, at the same address, not a copy.
    for (std::int64_t index : {std::int64_t(-1), std::int64_t(3), std::int64_t(1000), std::int64_t(-7)})
        EXPECT_EQ(&list.get(index), &list.get_default()) << index;
    EXPECT_EQ(list.get(2).id, "apple_gamma");

    // Through the interface the state layer sees.
    const processor::StreamInput& input = list;
    EXPECT_EQ(input.count(), 3u);
    EXPECT_EQ(input.get(input.find_by_id("apple_gamma")).name, "Apple Gamma 2.0");
    EXPECT_EQ(input.get(input.find_by_name("Apple Gamma 2.0")).id, "apple_gamma");
    // A missing id gives -1, and get(-1) gives the default record, so this chain ends at the first
    // standard id.
    EXPECT_EQ(input.get(input.find_by_id("missing")).id, "rec_709_g22");
    EXPECT_EQ(input.find_by_name("apple gamma 2.0"), -1);  // case-sensitive
}

TEST(StreamInput, AnEmptyListAnswersWithItsDefaultRecord) {
    const processor::StreamInput empty;
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_EQ(empty.find_by_id("rec_709_g22"), -1);
    EXPECT_EQ(empty.find_by_name("Rec.709"), -1);
    // When the list is empty, index 0 is out of range too and also returns the default record.
    for (std::int64_t index : {std::int64_t(-1), std::int64_t(0)}) {
        const StreamSpace& s = empty.get(index);
        EXPECT_EQ(&s, &empty.get_default());
        EXPECT_EQ(s.id, "rec_709_g22");
        EXPECT_EQ(s.name, "Rec.709");
        EXPECT_EQ(s.type, QNTX_ColorSpace);
        EXPECT_EQ(s.expandable, 0u);
        EXPECT_EQ(s.transform_func.is_identity, 1u);
        EXPECT_EQ(s.transform_lut.is_identity, 1u);
    }
}

TEST(StreamInputPlugin, AddRefusesADuplicateId) {
    ScopedSettings settings(4, false, false);
    StreamInputPlugin list;
    // A copy of entry 1 with a new name still has the old id, so add refuses it and leaves the
    // count and the stored entry unchanged.
    StreamSpace copy = list.get(1);
    copy.name = "Another name";
    EXPECT_FALSE(list.add(copy));
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.get(1).name, "Rec.2020");

    StreamSpace fresh;
    fresh.id = "fresh";
    fresh.name = "Rec.2020";  // names need not be unique
    EXPECT_TRUE(list.add(fresh));
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(list.find_by_id("fresh"), 3);
    // Two entries now share the name, and the lookup by name returns the first of them, index 1
    // rather than 3.
    EXPECT_EQ(list.find_by_name("Rec.2020"), 1);
}

TEST(StreamInputPlugin, LutBasedSpacesCarryTheirBuiltinPairs) {
    // Mode 4 with the extended switch on and the camera off, so the extended entries follow the
    // three standard ones.
    ScopedSettings settings(4, true, false);
    const StreamInputPlugin list;
    struct Case {
        const char* id;
        const char* name;
        BuiltinLut forward, inverse;
    };
    const Case cases[] = {
        {"aces_cct_ap1", "ACEScct (AP1)", BuiltinLut::aces_cct_forward, BuiltinLut::aces_cct_inverse},
        {"dvr_wg_rec709", "DVR WG/Rec709", BuiltinLut::dvr_wg_rec709_forward, BuiltinLut::dvr_wg_rec709_inverse},
        {"dvr_wg_intermediate", "DVR WG/Intermediate", BuiltinLut::dvr_wg_intermediate_forward,
         BuiltinLut::dvr_wg_intermediate_inverse},
    };
    // The parameters must hold a non-null buffer of 65³ entries of four floats that equals the
    // built-in table element by element.
    auto same_data = [](const QNTX_LutParameters& p, BuiltinLut which) {
        const BuiltinLutData blob = builtin_lut(which);
        return p.data && p.data->size() == 65u * 65 * 65 * 4 &&
               std::equal(p.data->begin(), p.data->end(), blob.data);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::int64_t index = list.find_by_id(c.id);
        ASSERT_GE(index, 0);
        const StreamSpace& s = list.get(index);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.expandable, 0u);
        EXPECT_EQ(s.transform_func.is_identity, 1u);
        EXPECT_EQ(s.transform_lut.is_identity, 0u);
        for (const QNTX_LutParameters* p : {&s.transform_lut.forward, &s.transform_lut.inverse}) {
            EXPECT_EQ(p->enabled, 1u);
            EXPECT_EQ(p->size, 65u);
            EXPECT_EQ(p->channels, 4u);
        }
        EXPECT_TRUE(same_data(s.transform_lut.forward, c.forward));
        EXPECT_TRUE(same_data(s.transform_lut.inverse, c.inverse));
    }

    // The Cineon entry enables only its forward table. Its inverse is disabled, with size,
    // channels and data all zero or null.
    const StreamSpace& cineon = list.get(list.find_by_id("cineon_log"));
    EXPECT_EQ(cineon.name, "Cineon Film Log");
    EXPECT_EQ(cineon.transform_lut.forward.enabled, 1u);
    EXPECT_TRUE(same_data(cineon.transform_lut.forward, BuiltinLut::cineon_forward));
    EXPECT_EQ(cineon.transform_lut.inverse.enabled, 0u);
    EXPECT_EQ(cineon.transform_lut.inverse.size, 0u);
    EXPECT_EQ(cineon.transform_lut.inverse.channels, 0u);
    EXPECT_EQ(cineon.transform_lut.inverse.data, nullptr);

    // Every record of a LUT shares one copy of it.
    const StreamInputPlugin again;
    // Index 3 is the first extended entry in this mode. Two separately built lists hold the same
    // data pointer, so the table buffer is shared rather than copied per list.
    EXPECT_EQ(again.get(3).transform_lut.forward.data, list.get(3).transform_lut.forward.data);
}

TEST(StreamInputPlugin, ModeOneGivesTheStandardEntriesTheGammaCurveWithZeroMatrices) {
    // Mode 1 with the camera switch on, so the camera entry follows the standard ones.
    ScopedSettings settings(1, false, true);
    const StreamInputPlugin list;
    // In this mode these three entries get a gamma curve with the same base as the third standard
    // entry in mode 4, and all-zero rather than identity matrices.
    for (const char* id : {"rec_709_g22", "rec_2020_g22", "camera"}) {
        SCOPED_TRACE(id);
        const QNTX_StreamSpace_TransformFunc& f = list.get(list.find_by_id(id)).transform_func;
        EXPECT_EQ(f.is_identity, 0u);
        EXPECT_TRUE(arma::all(arma::vectorise(f.cs_forward_matrix) == 0.0f));
        EXPECT_TRUE(arma::all(arma::vectorise(f.cs_inverse_matrix) == 0.0f));
        EXPECT_EQ(f.cs_params.gamma.enabled, 1u);
        EXPECT_EQ(f.cs_params.gamma.base, 1.1111112f);
    }
    // The third standard entry keeps its identity matrix in this mode.
    const QNTX_StreamSpace_TransformFunc& apple = list.get(list.find_by_id("apple_gamma")).transform_func;
    EXPECT_TRUE(is_identity_matrix(apple.cs_forward_matrix));

    const StreamSpace& camera = list.get(list.find_by_id("camera"));
    EXPECT_EQ(camera.type, QNTX_Camera);
    EXPECT_EQ(camera.name, "Choose Camera");
    EXPECT_EQ(camera.expandable, 1u);
    EXPECT_EQ(camera.transform_lut.is_identity, 1u);
}

TEST(StreamInputPlugin, AcesModesUseTheAcesCctPairAndAreNotExpandable) {
    for (std::int32_t mode : {2, 3}) {
        SCOPED_TRACE(mode);
        // The camera switch is on, yet modes 2 and 3 still list only their single entry.
        ScopedSettings settings(mode, false, true);
        const StreamInputPlugin list;
        const StreamSpace& s = list.get(0);
        EXPECT_EQ(s.name, mode == 2 ? "ACES/linear" : "ACEScct (AP1)");
        EXPECT_EQ(s.expandable, 0u);
        EXPECT_EQ(s.transform_func.is_identity, 1u);
        // The entry points at the same buffers that builtin_lut_parameters hands out, not at
        // copies.
        EXPECT_EQ(s.transform_lut.forward.data, builtin_lut_parameters(BuiltinLut::aces_cct_forward).data);
        EXPECT_EQ(s.transform_lut.inverse.data, builtin_lut_parameters(BuiltinLut::aces_cct_inverse).data);
        EXPECT_EQ(list.get_default().id, s.id);
    }
}

TEST(StreamInputPlugin, PrintSpaceIsTheCineonPair) {
    const StreamSpace& print = cineon_print_log_space();
    EXPECT_EQ(print.id, "cineon_print_log");
    EXPECT_EQ(print.name, "Cineon Film Log");
    EXPECT_EQ(print.expandable, 0u);
    EXPECT_EQ(print.transform_func.is_identity, 1u);
    EXPECT_EQ(print.transform_lut.is_identity, 0u);
    EXPECT_EQ(print.transform_lut.forward.data, builtin_lut_parameters(BuiltinLut::cineon_forward).data);
    EXPECT_EQ(print.transform_lut.inverse.data, builtin_lut_parameters(BuiltinLut::cineon_inverse).data);
    // Two calls return the same record, so there is one shared print space.
    EXPECT_EQ(&print, &cineon_print_log_space());
}

} // namespace
} // namespace quenatix::processor::video

/*
 * Checks StreamSpace defaults, its copy and move behaviour, and how opencl::pack_stream_space
 * flattens it into a kernel record. sample_space builds a non-default value that touches the type,
 * both transform groups, a 33-point LUT and the texts. expect_sample_fields checks all of those
 * except the texts, so the move tests can check the texts apart from what stays behind in the
 * source.
 */
#include <gtest/gtest.h>

#include "gpu/stream_space.h"

namespace quenatix {
namespace {

TEST(StreamSpace, DefaultIsRec709WithIdentityTransforms) {
    const StreamSpace space;
    EXPECT_EQ(space.type, QNTX_ColorSpace);
    EXPECT_EQ(space.expandable, 0u);
    EXPECT_EQ(space.transform_func.is_identity, 1u);
    EXPECT_EQ(space.transform_lut.is_identity, 1u);
    EXPECT_EQ(space.id, "rec_709_g22");
    EXPECT_EQ(space.name, "Rec.709");
    // A tolerance of 0 with "absdiff" demands exact equality with the identity.
    EXPECT_TRUE(arma::approx_equal(space.transform_func.cs_forward_matrix, arma::fmat44(arma::fill::eye), "absdiff", 0.0f));
    EXPECT_TRUE(arma::approx_equal(space.transform_func.cs_inverse_matrix, arma::fmat44(arma::fill::eye), "absdiff", 0.0f));
    EXPECT_EQ(space.transform_func.cs_params.gamma.enabled, 0u);
    EXPECT_EQ(space.transform_func.cs_params.log.enabled, 0u);
    for (const QNTX_LutParameters* lut : {&space.transform_lut.forward, &space.transform_lut.inverse}) {
        EXPECT_EQ(lut->enabled, 0u);
        EXPECT_EQ(lut->size, 1u);
        EXPECT_EQ(lut->channels, 4u);
        ASSERT_TRUE(lut->data);
        EXPECT_TRUE(lut->data->empty());
        // The default LUTs of both directions share the one empty vector that
        // stream_space_empty_lut returns, compared here by pointer.
        EXPECT_EQ(lut->data, stream_space_empty_lut());
    }
}

StreamSpace sample_space() {
    StreamSpace s;
    s.type = QNTX_Camera;
    s.expandable = 1;
    s.transform_func.is_identity = 0;
    // Row 2, column 3; Armadillo stores column by column, so this lands at flat index 3 * 4 + 2 =
    // 14 in the packed record.
    s.transform_func.cs_forward_matrix(2, 3) = 5.0f;
    s.transform_func.cs_params.gamma.base = 0.45f;
    s.transform_lut.forward.enabled = 1;
    s.transform_lut.forward.size = 33;
    // A 33-point cube with 4 channels: 33 * 33 * 33 * 4 = 143748 floats, all 0.5.
    s.transform_lut.forward.data = std::make_shared<std::vector<float>>(33 * 33 * 33 * 4, 0.5f);
    s.id = "arri_logc3";
    s.name = "ARRI LogC3";
    return s;
}

void expect_sample_fields(const StreamSpace& s) {
    EXPECT_EQ(s.type, QNTX_Camera);
    EXPECT_EQ(s.expandable, 1u);
    EXPECT_EQ(s.transform_func.is_identity, 0u);
    EXPECT_EQ(s.transform_func.cs_forward_matrix(2, 3), 5.0f);
    EXPECT_EQ(s.transform_func.cs_params.gamma.base, 0.45f);
    EXPECT_EQ(s.transform_lut.forward.size, 33u);
    ASSERT_TRUE(s.transform_lut.forward.data);
    EXPECT_EQ(s.transform_lut.forward.data->size(), 33u * 33 * 33 * 4);
}

TEST(StreamSpace, SelfAssignmentKeepsEverything) {
    StreamSpace s = sample_space();
    StreamSpace& alias = s;
    // Self copy-assignment through a reference, then self move-assignment below; neither may clear
    // any field.
    s = alias;
    expect_sample_fields(s);
    EXPECT_EQ(s.id, "arri_logc3");
    s = std::move(alias);
    expect_sample_fields(s);
    EXPECT_EQ(s.id, "arri_logc3");
}

TEST(StreamSpace, MoveTakesTheTextsAndCopiesTheRest) {
    StreamSpace source = sample_space();
    StreamSpace moved(std::move(source));
    expect_sample_fields(moved);
    EXPECT_EQ(moved.id, "arri_logc3");
    EXPECT_EQ(moved.name, "ARRI LogC3");
    expect_sample_fields(source);  // the transforms (and the LUT data) stay with the source

    StreamSpace assigned;
    assigned = std::move(moved);
    expect_sample_fields(assigned);
    expect_sample_fields(moved);
    EXPECT_EQ(assigned.name, "ARRI LogC3");
}

TEST(StreamSpace, PackedRecordCarriesEveryKernelField) {
    const StreamSpace s = sample_space();
    const opencl::StreamSpaceRecord r = opencl::pack_stream_space(s);
    // The record holds the type as a plain integer, and 30 is the value expected for QNTX_Camera.
    EXPECT_EQ(r.type, 30);
    EXPECT_EQ(r.expandable, 1u);
    EXPECT_EQ(r.func_is_identity, 0u);
    EXPECT_EQ(r.cs_forward_matrix[3 * 4 + 2], 5.0f);  // column 3, row 2 in storage order
    EXPECT_EQ(r.cs_inverse_matrix[0], 1.0f);
    EXPECT_EQ(r.gamma.base, 0.45f);
    // sample_space enabled the forward LUT but never cleared transform_lut.is_identity, so the
    // packed flag is still 1.
    EXPECT_EQ(r.lut_is_identity, 1u);
    // Each LUT array holds enabled, size and channels in that order: forward gives 1 and 33, and
    // the untouched inverse keeps its default 4 channels.
    EXPECT_EQ(r.lut_forward[0], 1u);
    EXPECT_EQ(r.lut_forward[1], 33u);
    EXPECT_EQ(r.lut_inverse[2], 4u);
}

} // namespace
} // namespace quenatix

// Which span function each dispatcher gives for every paint-operation code: codes that share a
// span get the very same function, codes with spans of their own get distinct ones, and every
// code not listed (out-of-range codes included) gets the dispatcher's default.
#include <gtest/gtest.h>

#include "image/spans/paint.h"
#include "tests/image/spans/span_dispatch_check.h"

namespace neet {
namespace paint_dispatch_test {

using testing_span::AddSingles;
using testing_span::Groups;
using testing_span::WithOp;

// The shared check, with the dispatcher's name on every failure.
template <class Get>
void CheckDispatch(const char* name, Get get, const Groups& groups) {
    // The trace lasts until this function returns, so it has to be set before the check runs.
    // Without it, a failure in a test that checks several dispatchers would not say which one
    // broke.
    SCOPED_TRACE(name);
    // The namespace is spelled out because this wrapper has the same name as the shared check.
    testing_span::CheckDispatch(get, groups);
}

TEST(PaintDispatch, MaskOnto1Bit) {
    // Codes 2 and 58 must yield one function, while 0, 1, 3 and 7 each yield another. Code 4 is in
    // no group, so it must yield the default.
    CheckDispatch(
        "mask->1", [](int op) { return WithOp<TPaintContext1>(op).GetSpanFuncMask(); },
        Groups{{0}, {1}, {2, 58}, {3}, {7}});
}

TEST(PaintDispatch, MaskOnto32Bit) {
    // Codes 0 and 1 share a span here, though the 1-bit target keeps them apart.
    Groups g{{0, 1}, {2}, {3}, {4}};
    AddSingles(g, 5, 26);
    g.push_back({27});
    g.push_back({28});
    AddSingles(g, 29, 51);
    g.push_back({52});
    g.push_back({53});
    CheckDispatch(
        "mask->32", [](int op) { return WithOp<TPaintContext32>(op).GetSpanFuncMask(); }, g);
}

TEST(PaintDispatch, MaskOnto64Bit) {
    // Codes 27 and 51 form a pair at this depth, so both ranges below stop short of them. Listing
    // a code both in a pair and alone would demand that its span be shared and distinct at once.
    Groups g{{28, 0, 1, 2, 3}, {4}, {27, 51}, {52}, {53}};
    AddSingles(g, 5, 26);
    AddSingles(g, 29, 50);
    CheckDispatch(
        "mask->64", [](int op) { return WithOp<TPaintContext64>(op).GetSpanFuncMask(); }, g);
}

TEST(PaintDispatch, Coverage16Onto32Bit) {
    // Codes 1, 2 and 3 are left out, unlike in the mask table, so they must fall to the default.
    Groups g{{0}, {4}, {28}, {52}, {53}, {54}, {55}};
    AddSingles(g, 5, 27);
    AddSingles(g, 29, 51);
    CheckDispatch(
        "cov16->32", [](int op) { return WithOp<TPaintContext32>(op).GetSpanFuncCoverage16(); }, g);
}

TEST(PaintDispatch, Coverage16Onto64Bit) {
    // Codes 0, 53 and 55 share one span here, but have three separate ones on 32 bits.
    Groups g{{0, 53, 55}, {4}, {27, 51}, {28}, {52}, {54}};
    AddSingles(g, 5, 26);
    AddSingles(g, 29, 50);
    CheckDispatch(
        "cov16->64", [](int op) { return WithOp<TPaintContext64>(op).GetSpanFuncCoverage16(); }, g);
}

TEST(PaintDispatch, Coverage16OntoSingleChannels) {
    CheckDispatch(
        "cov16->16", [](int op) { return WithOp<TPaintContext16>(op).GetSpanFuncCoverage16(); },
        Groups{{0}, {2}, {4, 28}, {7, 52}, {54, 60}});
    // Same groups as for 16 bits except that 2 is missing, so here it must give the default.
    CheckDispatch(
        "cov16->8", [](int op) { return WithOp<TPaintContext8>(op).GetSpanFuncCoverage16(); },
        Groups{{0}, {4, 28}, {7, 52}, {54, 60}});
    CheckDispatch(
        "cov16->1", [](int op) { return WithOp<TPaintContext1>(op).GetSpanFuncCoverage16(); },
        Groups{{2, 68}, {7, 52, 70}, {59}});
}

TEST(PaintDispatch, Image32Onto32Bit) {
    Groups g{{0}, {1}, {2}, {4}, {28}, {52}, {53}, {54}, {63}, {64}};
    AddSingles(g, 5, 27);
    AddSingles(g, 29, 51);
    CheckDispatch(
        "img32->32", [](int op) { return WithOp<TPaintContext32>(op).GetSpanFuncImage32(); }, g);
}

TEST(PaintDispatch, Image32Onto64Bit) {
    // Codes 1, 2, 63 and 64 have spans of their own on 32 bits but get the default here.
    Groups g{{0}, {4}, {27, 51}, {28}, {52}, {53}, {58}};
    AddSingles(g, 5, 26);
    AddSingles(g, 29, 50);
    CheckDispatch(
        "img32->64", [](int op) { return WithOp<TPaintContext64>(op).GetSpanFuncImage32(); }, g);
}

TEST(PaintDispatch, Image32OntoSingleChannels) {
    CheckDispatch(
        "img32->8", [](int op) { return WithOp<TPaintContext8>(op).GetSpanFuncImage32(); },
        Groups{{0}, {4, 28}, {7}, {65}, {67}});
    CheckDispatch(
        "img32->16", [](int op) { return WithOp<TPaintContext16>(op).GetSpanFuncImage32(); },
        Groups{{0, 4, 7, 28}});
    CheckDispatch(
        "img32->1", [](int op) { return WithOp<TPaintContext1>(op).GetSpanFuncImage32(); },
        Groups{{0, 2, 28}, {7}});
}

TEST(PaintDispatch, SolidOnto32Bit) {
    // No ranges are added, so codes such as 5 or 34 must give the default.
    CheckDispatch(
        "solid->32", [](int op) { return WithOp<TPaintContext32>(op).GetSpanFuncSolid(); },
        Groups{{0, 30, 33}, {4}, {28}, {29}, {31}, {32}});
}

TEST(PaintDispatch, SourcePointerOverloadsGiveTheSameFunction) {
    TPaintContext32 c32;
    c32.op = kOpSub;
    // The null pointer's static type selects the overload, and the two returned function pointers
    // are then compared.
    EXPECT_EQ(c32.GetSpanFuncCoverage16(static_cast<const uint16_t*>(nullptr)),
              c32.GetSpanFuncCoverage16());
    EXPECT_EQ(c32.GetSpanFuncImage32(static_cast<const TPixel32*>(nullptr)),
              c32.GetSpanFuncImage32());
    TPaintContext8 c8;
    c8.op = kOpSubKeepAlpha;
    EXPECT_EQ(c8.GetSpanFuncCoverage16(static_cast<const uint16_t*>(nullptr)),
              c8.GetSpanFuncCoverage16());
}

}  // namespace paint_dispatch_test
}  // namespace neet

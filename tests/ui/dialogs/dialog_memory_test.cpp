// The dialogs' remembered values: one reset returns every family to a fresh start, and the records
// the open dialogs refer to stay where they are.
#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "ui/dialogs/dialog_memory.h"

namespace dialog_memory_test {

// Every kept place of every family.
std::vector<KeptPosition*> AllPlaces(TDialogMemory& m) {
    // The list is written by hand, so a newly added KeptPosition is covered by the reset test only
    // once it is entered here. The pointers lead into m itself and are valid only as long as its
    // records stay in place.
    TFilterDialogMemory& f = m.filters;
    return {&f.bright.position,
            &f.gauss.position,
            &f.unsharp.position,
            &f.noise.position,
            &f.mosaic.position,
            &f.poster.position,
            &f.chromatic.position,
            &f.level.position,
            &f.toneCurve.position,
            &f.lens.position,
            &f.wagara.position,
            &f.speedLines.concent,
            &f.speedLines.ryusen,
            &f.speedLines.urchin,
            &f.hue.position,
            &f.balance.position,
            &f.channel.position,
            &f.swirl.position,
            &f.wave.position,
            &f.align.position,
            &f.motion.position,
            &m.layers.opacity.position,
            &m.layers.move.position,
            &m.layers.merge.position,
            &m.layers.prop.position,
            &m.layers.idPosition,
            &m.anime.gif.position,
            &m.anime.apng.position,
            &m.anime.mp4.position,
            &m.anime.convertMp4.position,
            &m.anime.convertGif.position,
            &m.anime.onionColorPosition,
            &m.exports.exportPicture.position,
            &m.exports.jpegPosition,
            &m.exports.pngPosition,
            &m.exports.psdPosition,
            &m.exports.rasterPosition,
            &m.selection.expand.position,
            &m.selection.gauss.position,
            &m.selection.border.place,
            &m.selection.clip.position,
            &m.brushes.sizePosition,
            &m.brushes.folderPosition,
            &m.prefs.guide.position,
            &m.prefs.strokePosition,
            &m.prefs.gridPosition,
            &m.prefs.envPosition,
            &m.prefs.envBrushPosition,
            &m.canvas.newImagePosition,
            &m.canvas.resizePosition,
            &m.canvas.resolutionPosition,
            &m.canvas.timelinePosition,
            &m.canvas.rotatePosition,
            &m.canvas.bgColorPosition,
            &m.canvas.expansion.position,
            &m.comic.komaPosition,
            &m.comic.dividePosition,
            &m.comic.materialPropPosition,
            &m.comic.guidePosition,
            &m.others.snapNamePosition,
            &m.others.snapEditPosition,
            &m.others.cmsPosition,
            &m.others.settingsImportPosition,
            &m.others.openApngPosition,
            &m.others.lapsePosition,
            &m.others.paletteColorPosition,
            &m.others.paletteGroupPosition};
}

// A value of every family away from its default.
void ChangeEveryFamily(TDialogMemory& m) {
    // Each value set in this function has to differ from its default. If it were equal, the
    // matching check after the reset would pass even when the reset had skipped that field.
    m.filters.gauss.radiusPos = 120;
    m.filters.wagara.density = 77;
    m.filters.channel.sources[0] = neet::kChannelBlue;
    m.filters.motion.distance = 99;
    // The speed line values are kept in one array with an entry for each kind; entry 2 is later
    // compared with the urchin defaults.
    m.filters.speedLineValues[1].seed = 5;
    m.filters.speedLineValues[2].values[0] = -1;
    m.layers.opacity.custom = 12;
    m.layers.move.offsetX = -5;
    m.layers.merge.withBackground = false;
    m.layers.prop.sizeKept = true;
    m.layers.style.copied = true;
    m.anime.gif.loop = false;
    m.anime.apng.loopCount = 9;
    m.anime.mp4.bitRateIndex = 7;
    m.exports.exportPicture.quality = 40;
    m.exports.raster.noHalftone = true;
    m.selection.border.width = 30;
    m.selection.clip.choice = 1;
    m.selection.expand.amount = 50;
    m.brushes.editor.tab = 3;
    m.brushes.script.valid = true;
    m.prefs.guide.number = 12.5;
    // For these arrays one changed element stands for the whole, and the reset test reads back the
    // same indices.
    m.canvas.expansion.texts[2] = "40";
    m.canvas.expansion.checked[1] = false;
    m.comic.sceneEditor.stored = true;
    m.others.skrawl.type = 2;
    m.filters.speedLines.centre = QPointF(0.1, 0.9);
    m.text.fontIndex = 3;
    // Differs from the default 0xffffffff in the colour digits only; the leading ff is the same in
    // both.
    m.text.edgeColor = 0xff123456u;
    m.text.hasGeometry = true;
    m.text.chooser.search = "Go";
    m.text.chooser.hasGeometry = true;
    m.gradient.placed = true;
    m.gradient.listScroll = 40;
}

TEST(DialogMemory, ResetBringsEveryFamilyBackToItsDefaults) {
    // Keep and Restore work on a plain widget, so no real dialog has to be opened. It has no
    // parent, which matters below: there is no owner to centre on when no position is kept.
    QWidget probe;
    // A reference, not a copy: the changes and the reset must reach the one record that
    // DialogMemory() hands out.
    TDialogMemory& memory = DialogMemory();
    // A newly built record supplies the expected value wherever the checks below do not spell out
    // the default.
    const TDialogMemory fresh;
    // Collected before the reset and used again after it, so the loop below also depends on the
    // places not moving in memory.
    std::vector<KeptPosition*> places = AllPlaces(memory);
    probe.move(37, 41);
    // Gives every listed place a kept position of about (37, 41). One that the reset missed would
    // later pull the probe back there.
    for (KeptPosition* place : places) place->Keep(probe);
    ChangeEveryFamily(memory);

    memory.Reset();

    // No place is kept: a dialog without an owner stays where it is.
    for (size_t i = 0; i < places.size(); ++i) {
        // A failure then names the index in the list from AllPlaces, the only way to tell which
        // place was not cleared.
        SCOPED_TRACE(i);
        // Moved again on each pass, so that one place which wrongly restores its position does not
        // make the following ones fail as well.
        probe.move(5, 6);
        places[i]->Restore(probe);
        EXPECT_EQ(probe.pos(), QPoint(5, 6));
    }
    // The remaining checks read back what ChangeEveryFamily altered, so a field added there needs
    // its counterpart here.
    EXPECT_EQ(memory.filters.gauss.radiusPos, -1);
    EXPECT_EQ(memory.filters.wagara.density, fresh.filters.wagara.density);
    EXPECT_EQ(memory.filters.channel.sources[0], neet::kChannelAlpha);
    EXPECT_EQ(memory.filters.motion.distance, fresh.filters.motion.distance);
    EXPECT_EQ(memory.filters.speedLineValues[1].seed, 0u);
    // The starting values depend on the kind of line, so the expected one is taken from the
    // function that makes them.
    EXPECT_EQ(memory.filters.speedLineValues[2].values[0],
              MakeSpeedLineDefaults(TSpeedLineKind::kUrchin).values[0]);
    EXPECT_EQ(memory.layers.opacity.custom, 66);
    EXPECT_EQ(memory.layers.move.offsetX, 0);
    EXPECT_TRUE(memory.layers.merge.withBackground);
    EXPECT_FALSE(memory.layers.prop.sizeKept);
    EXPECT_FALSE(memory.layers.style.copied);
    EXPECT_TRUE(memory.anime.gif.loop);
    EXPECT_EQ(memory.anime.apng.loopCount, 1);
    EXPECT_EQ(memory.anime.mp4.bitRateIndex, TAnimeExportMemory::kDefaultBitRateIndex);
    EXPECT_EQ(memory.exports.exportPicture.quality, 90);
    EXPECT_FALSE(memory.exports.raster.noHalftone);
    EXPECT_EQ(memory.selection.border.width, fresh.selection.border.width);
    EXPECT_EQ(memory.selection.clip.choice, 0);
    EXPECT_EQ(memory.selection.expand.amount, 1);
    EXPECT_EQ(memory.brushes.editor.tab, 0);
    EXPECT_FALSE(memory.brushes.script.valid);
    // Compared exactly, which is sound for a double that is assigned and not calculated.
    EXPECT_EQ(memory.prefs.guide.number, 100.0);
    EXPECT_EQ(memory.canvas.expansion.texts[2], QStringLiteral("0"));
    EXPECT_TRUE(memory.canvas.expansion.checked[1]);
    EXPECT_FALSE(memory.comic.sceneEditor.stored);
    EXPECT_EQ(memory.others.skrawl.type, 0);
    EXPECT_EQ(memory.filters.speedLines.centre, QPointF(0.5, 0.5));
    EXPECT_EQ(memory.text.fontIndex, 0);
    EXPECT_EQ(memory.text.edgeColor, 0xffffffffu);
    EXPECT_FALSE(memory.text.hasGeometry);
    EXPECT_TRUE(memory.text.chooser.search.isEmpty());
    EXPECT_FALSE(memory.text.chooser.hasGeometry);
    EXPECT_FALSE(memory.gradient.placed);
    EXPECT_EQ(memory.gradient.listScroll, 0);
}

TEST(DialogMemory, ResetKeepsTheRecordsWhereOpenDialogsHoldThem) {
    TDialogMemory& memory = DialogMemory();
    // Holds the address as an open filter dialog would, across the reset.
    KeptPosition* const heldByAFilterFrame = &memory.filters.gauss.position;
    memory.Reset();
    // The reset has to work on the existing object; replacing it with a new one would change this
    // address.
    EXPECT_EQ(&DialogMemory(), &memory);
    // The nested records must be overwritten in place as well. If one were allocated anew, an open
    // dialog would go on using an address that no longer belongs to the memory.
    EXPECT_EQ(&memory.filters.gauss.position, heldByAFilterFrame);
}

}  // namespace dialog_memory_test

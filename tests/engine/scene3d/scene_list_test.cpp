// The scene's object list: adding boxes and planes, duplicating, deleting with the default
// camera handed over, copying a scene with its current index, and the 1024-object limit.
#include <gtest/gtest.h>

#include "engine/scene3d/object3d.h"

namespace scene_list_test {

using neet::C3DObject;
using neet::C3DObjectList;

// Exercises C3DObjectList as an editor would use it: add, select, duplicate, delete and copy,
// watching the current index and the selection that these calls share. Adding makes the new object
// current and the only one selected, and duplicating or deleting then works from there, so tests
// that aim at another object call SetCurrent and SelectOnly together first. AddCamera supplies
// cameras with or without the default mark, which deletion must pass on.
C3DObject* AddCamera(C3DObjectList& list, bool isDefault) {
    C3DObject* o = list.AddObject(nullptr);
    o->SetCamera(neet::C3DCamera());
    // This has to follow SetCamera, which clears the mark.
    o->defaultCamera = isDefault;
    return o;
}

TEST(SceneList, AddBoxAndPlaneStandOnTheGround) {
    C3DObjectList list;
    C3DObject* box = list.AddBox(0x0040ff40);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind, neet::k3DBox);
    // The colour goes in with a zero alpha byte and must still read back as the default.
    EXPECT_EQ(box->GetColor(), neet::Default3DBoxColor);
    double w = 0, h = 0, d = 0;
    box->GetBoxSize(w, h, d);
    EXPECT_EQ(w, 100.0);
    EXPECT_EQ(h, 100.0);
    EXPECT_EQ(d, 100.0);
    EXPECT_EQ(box->py, 0.0);
    C3DObject* plane = list.AddPlane(neet::Default3DGroundColor);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->mesh.VertexCount(), 4);
    EXPECT_EQ(plane->faces.FaceCount(), 1);
    EXPECT_EQ(plane->py, 0.0);
    EXPECT_EQ(plane->divLong, 1);
    EXPECT_EQ(plane->divShort, 1);
    EXPECT_EQ(list.GetCurrent(), 1);
    EXPECT_EQ(list.CountSelected(), 1);
    // Being a plane is not enough: FindGround goes by the stage flag, set on the next line.
    EXPECT_EQ(list.FindGround(), -1);
    plane->stage = true;
    EXPECT_EQ(list.FindGround(), 1);
    EXPECT_EQ(list.CountKind(neet::k3DBox), 1);
    EXPECT_EQ(list.CountKind(neet::k3DPlane), 1);
}

TEST(SceneList, TheListHolds1024Objects) {
    C3DObjectList list;
    for (int i = 0; i < 1024; ++i) ASSERT_NE(list.AddBox(0xff000000), nullptr) << i;
    EXPECT_EQ(list.AddBox(0xff000000), nullptr);
    EXPECT_EQ(list.AddPlane(0xff000000), nullptr);
    // An arbitrary start value shows that a refused call leaves the caller's index untouched.
    int32_t index = -7;
    EXPECT_EQ(list.AddObject(&index), nullptr);
    EXPECT_EQ(index, -7);
    EXPECT_EQ(list.DuplicateSelected(&index), nullptr);
    EXPECT_EQ(list.GetCount(), 1024);
    // The refused calls have not moved the current index off the last object.
    EXPECT_EQ(list.GetCurrent(), 1023);
    C3DObjectList copy;
    // Copying a list that is exactly full must not run into the limit.
    copy.CopyScene(&list);
    EXPECT_EQ(copy.GetCount(), 1024);
}

TEST(SceneList, DuplicatingTheOnlyObject) {
    C3DObjectList list;
    C3DObject* box = list.AddBox(0xff123456);
    box->SetBox(10, 20, 30);
    box->px = 5;
    box->ry = 0.5;
    box->name = L"Box1";
    box->SetDivisions(3, 4);
    int32_t index = -1;
    C3DObject* copy = list.DuplicateSelected(&index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.GetCurrent(), 1);
    EXPECT_TRUE(list.IsSelected(1));
    // The selection moves to the copy, so a following edit changes the copy and not the original.
    EXPECT_FALSE(list.IsSelected(0));
    EXPECT_EQ(copy->name, L"Box1");
    EXPECT_EQ(copy->px, 5.0);
    EXPECT_EQ(copy->ry, 0.5);
    EXPECT_EQ(copy->divLong, 3);
    EXPECT_EQ(copy->divShort, 4);
    EXPECT_EQ(copy->mesh.VertexCount(), 8);
    EXPECT_EQ(copy->mesh.GetVertex(0)->Position(), list.GetItem(0)->mesh.GetVertex(0)->Position());
    // Between others, the copy goes right after the current object.
    list.SetCurrent(0);
    list.SelectOnly(0);
    list.DuplicateSelected(&index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.GetCount(), 3);
    // An empty list gets a constructed object and no index.
    C3DObjectList empty;
    index = -1;
    // With nothing to copy, the call still adds an object, one of kind k3DNone, but does not write
    // the index, which keeps its -1.
    C3DObject* fresh = empty.DuplicateSelected(&index);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->kind, neet::k3DNone);
    EXPECT_EQ(index, -1);
}

TEST(SceneList, DuplicatingAnImportedMeshKeepsItsVertices) {
    C3DObjectList list;
    C3DObject* o = list.AddObject(nullptr);
    neet::C3DMesh mesh;
    mesh.AddVertex(0, 0, 0);
    mesh.AddVertex(2, 0, 0);
    mesh.AddVertex(0, 4, 1);
    neet::C3DFaceList faces;
    faces.AddTriangle(0, 1, 2);
    o->SetMesh(mesh, faces, 10, 10, 10);
    // The index pointer may be null when the caller does not need the position.
    C3DObject* copy = list.DuplicateSelected(nullptr);
    ASSERT_EQ(copy->mesh.VertexCount(), 3);
    ASSERT_EQ(copy->faces.FaceCount(), 1);
    // The mesh spans 2, 4 and 1, so fitting it to 10 each way gives 5, 2.5 and 10. The copy has to
    // carry these factors, since its vertices keep their unscaled coordinates.
    EXPECT_EQ(copy->meshScale.x, 5.0);
    EXPECT_EQ(copy->meshScale.y, 2.5);
    EXPECT_EQ(copy->meshScale.z, 10.0);
}

TEST(SceneList, DeletingTheDefaultCameraHandsTheMarkOn) {
    // The layout is box, camera, box, default camera, camera. Deletions go from the back, so the
    // indices of the objects still needed do not shift.
    C3DObjectList list;
    list.AddBox(0xff000000);
    AddCamera(list, false);  // 1
    list.AddBox(0xff000000);
    AddCamera(list, true);   // 3
    AddCamera(list, false);  // 4
    // Deleting a camera that is not the default leaves the marks alone.
    list.SetCurrent(4);
    list.SelectOnly(4);
    ASSERT_TRUE(list.DeleteSelected());
    EXPECT_EQ(list.FindDefaultCamera(), 3);
    EXPECT_FALSE(list.GetItem(1)->defaultCamera);
    // Deleting the default one marks the first camera left.
    list.SetCurrent(3);
    list.SelectOnly(3);
    ASSERT_TRUE(list.DeleteSelected());
    // The mark goes to index 1, the first camera in list order, not to the nearest object.
    EXPECT_EQ(list.FindDefaultCamera(), 1);
    EXPECT_EQ(list.GetCount(), 3);
    // And the last camera leaves no default.
    list.SetCurrent(1);
    list.SelectOnly(1);
    ASSERT_TRUE(list.DeleteSelected());
    EXPECT_EQ(list.FindDefaultCamera(), -1);
    EXPECT_EQ(list.CountKind(neet::k3DCamera), 0);
    // Two boxes are left, and one of them is selected in place of the deleted camera.
    EXPECT_EQ(list.CountSelected(), 1);
    list.SetDefaultCamera(0);  // not a camera: nothing marked
    EXPECT_EQ(list.FindDefaultCamera(), -1);
    C3DObjectList empty;
    // With nothing to delete the call reports false.
    EXPECT_FALSE(empty.DeleteSelected());
}

TEST(SceneList, CopySceneKeepsTheCurrentIndexAndCounters) {
    C3DObjectList list;
    // Each px equals the object's index, so the loop below can tell that the order survives the
    // copy.
    for (int i = 0; i < 4; ++i) list.AddBox(0xff000000 + i)->px = i;
    list.counters[C3DObjectList::kCounterBox] = 4;
    // There is no camera in this list, so finding 2 in the copy shows that counters are carried
    // over as numbers and not recounted from the objects.
    list.counters[C3DObjectList::kCounterCamera] = 2;
    list.SetCurrent(2);
    list.SelectOnly(2);
    C3DObjectList copy;
    // The target starts with an object and a counter of its own; both must be replaced, not
    // merged, which is why the plane counter ends at 0.
    copy.AddPlane(0xff000000);
    copy.counters[C3DObjectList::kCounterPlane] = 9;
    copy.CopyScene(&list);
    ASSERT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.GetCurrent(), 2);
    EXPECT_EQ(copy.CountSelected(), 1);
    EXPECT_TRUE(copy.IsSelected(2));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.GetItem(i)->px, double(i));
    EXPECT_EQ(copy.counters[C3DObjectList::kCounterBox], 4);
    EXPECT_EQ(copy.counters[C3DObjectList::kCounterCamera], 2);
    EXPECT_EQ(copy.counters[C3DObjectList::kCounterPlane], 0);
    // The copy is deep: changing it leaves the source alone.
    copy.GetItem(0)->SetBox(1, 1, 1);
    double w = 0, h = 0, d = 0;
    list.GetItem(0)->GetBoxSize(w, h, d);
    EXPECT_EQ(w, 100.0);
    // A null source empties the list and resets its counters.
    copy.CopyScene(nullptr);
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.counters[C3DObjectList::kCounterBox], 0);
}

TEST(SceneList, SelectFirstIfCamera) {
    C3DObjectList list;
    list.AddBox(0xff000000);
    list.AddBox(0xff000000);
    list.SelectFirstIfCamera();  // a box is current: nothing happens
    EXPECT_EQ(list.GetCurrent(), 1);
    AddCamera(list, true);
    list.SelectFirstIfCamera();
    // The camera just added was current at index 2, so the call moves both the current index and
    // the selection to the first object.
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_TRUE(list.IsSelected(0));
    EXPECT_EQ(list.CountSelected(), 1);
}

TEST(SceneList, SetCameraClearsTheDefaultMarkAndColoursKeepFullAlpha) {
    C3DObject o;
    // Set beforehand to show that SetCamera resets it, so a caller wanting a default camera marks
    // it afterwards.
    o.defaultCamera = true;
    neet::C3DCamera c;
    c.fov = 45;
    o.SetCamera(c);
    EXPECT_EQ(o.kind, neet::k3DCamera);
    EXPECT_FALSE(o.defaultCamera);
    EXPECT_EQ(o.camera.fov, 45.0);
    EXPECT_TRUE(c.Equals(o.camera));
    o.SetColor(0x00123456);
    // The alpha byte is forced to ff whatever is passed in: 0x00123456 becomes 0xff123456.
    EXPECT_EQ(o.GetColor(), 0xff123456u);
    C3DObject fresh;
    EXPECT_EQ(fresh.GetColor(), 0xffff0000u);
    EXPECT_TRUE(fresh.IsVisible());
    EXPECT_EQ(fresh.divLong, 1);
    // Copying from null is allowed and leaves the object with no kind.
    fresh.CopyFrom(nullptr);
    EXPECT_EQ(fresh.kind, neet::k3DNone);
}

}  // namespace scene_list_test

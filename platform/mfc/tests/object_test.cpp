/*
 * Checks run-time class records: their contents, derivation tests and casts, creation of objects,
 * and lookup by class name. A small hierarchy declared through the macros supplies real records,
 * while MakeClass builds loose ones that a test links into module states of its own. Name lookup
 * depends on the current module state, so those tests use a fixture that saves the state and puts
 * it back. The last test covers how that state is chosen for each thread.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Declared dynamic but not dynamically creatable: its record has a name and a base but no creation
// function, so CreateObject gives null.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)
 public:
  // A value other than zero shows that CreateObject ran the constructor and did not merely
  // allocate memory.
  int radius = 7;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CSquare : public CShape {
  DECLARE_DYNCREATE(CSquare)
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

// Makes a state current for the test and restores the previous one afterwards.
class ModuleStateTest : public ::testing::Test {
 protected:
  // Setting a state returns the one it replaces, which TearDown needs.
  void SetUp() override { previous_ = AfxSetModuleState(AfxGetStaticModuleState()); }
  void TearDown() override { AfxSetModuleState(previous_); }
  AFX_MODULE_STATE* previous_ = nullptr;
};

// A class record as another library's IMPLEMENT_DYNCREATE would make it.
template <int Tag>
CObject* PASCAL MakeTagged() {
  // Each Tag makes a function of its own, so records with the same name still have different
  // creators. The struct declares no class record and reports that of CObject.
  struct Tagged : CObject {
    int tag = Tag;
  };
  return new Tagged;
}

CRuntimeClass MakeClass(LPCSTR name, int size, CObject*(PASCAL* create)()) {
  // 0xFFFF marks a class that cannot be serialized. The record belongs to no module until AddClass
  // links it in.
  return CRuntimeClass{name, size, 0xFFFF, create, nullptr, &CObject::classCObject, nullptr};
}

}  // namespace

TEST(RuntimeClass, RecordsAndDerivation) {
  EXPECT_STREQ(RUNTIME_CLASS(CCircle)->m_lpszClassName, "CCircle");
  EXPECT_EQ(RUNTIME_CLASS(CCircle)->m_nObjectSize, int(sizeof(CCircle)));
  EXPECT_EQ(RUNTIME_CLASS(CCircle)->m_wSchema, 0xFFFFu);
  EXPECT_EQ(RUNTIME_CLASS(CCircle)->GetBaseClass(), RUNTIME_CLASS(CShape));
  EXPECT_EQ(RUNTIME_CLASS(CShape)->GetBaseClass(), RUNTIME_CLASS(CObject));
  EXPECT_EQ(RUNTIME_CLASS(CObject)->GetBaseClass(), nullptr);

  CCircle circle;
  CShape shape;
  // The table covers the class itself, its base, the root, a sibling, and a base object tested
  // against a derived class.
  struct {
    const CObject* object;
    CRuntimeClass* cls;
    BOOL kind;
  } cases[] = {
      {&circle, RUNTIME_CLASS(CCircle), TRUE}, {&circle, RUNTIME_CLASS(CShape), TRUE},
      {&circle, RUNTIME_CLASS(CObject), TRUE}, {&circle, RUNTIME_CLASS(CSquare), FALSE},
      {&shape, RUNTIME_CLASS(CShape), TRUE},   {&shape, RUNTIME_CLASS(CCircle), FALSE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.object->IsKindOf(c.cls), c.kind) << c.object->GetRuntimeClass()->m_lpszClassName << " of "
                                                  << c.cls->m_lpszClassName;
  EXPECT_EQ(circle.GetRuntimeClass(), RUNTIME_CLASS(CCircle));
  EXPECT_FALSE(circle.IsSerializable());

  CObject* as_object = &circle;
  EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, as_object), &circle);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, as_object), nullptr);
  // A null pointer passes through the cast as null instead of being dereferenced.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, static_cast<CObject*>(nullptr)), nullptr);
  EXPECT_EQ(STATIC_DOWNCAST(CShape, as_object), &circle);
}

TEST(RuntimeClass, CreateObject) {
  // The caller owns the new object; deleting it through CObject works because that destructor is
  // virtual.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CCircle)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CCircle));
  EXPECT_EQ(static_cast<CCircle*>(made.get())->radius, 7);
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);  // not dynamically creatable
  EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST_F(ModuleStateTest, FromNameSearchesTheCurrentModule) {
  ASSERT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
  EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
  EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
  EXPECT_EQ(CRuntimeClass::FromName("ccircle"), nullptr);  // names match exactly
  EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);

  AFX_MODULE_STATE other{};
  AfxSetModuleState(&other);
  EXPECT_EQ(CRuntimeClass::FromName("CCircle"), nullptr);  // another module's classes are not seen
}

TEST_F(ModuleStateTest, SameClassNameInTwoModules) {
  // Two plug-ins, each with its own "CProppageAin", and a shared extension library.
  AFX_MODULE_STATE pluginA{"a"}, pluginB{"b"}, extension{"ext"};
  // Three records share one name, so comparing the address of the record found shows which module
  // answered.
  CRuntimeClass ainA = MakeClass("CProppageAin", 100, &MakeTagged<1>);
  CRuntimeClass ainB = MakeClass("CProppageAin", 200, &MakeTagged<2>);
  CRuntimeClass extPage = MakeClass("CExtPage", 300, &MakeTagged<3>);
  CRuntimeClass extAin = MakeClass("CProppageAin", 400, &MakeTagged<4>);
  pluginA.AddClass(&ainA);
  pluginB.AddClass(&ainB);
  extension.AddClass(&extPage);
  extension.AddClass(&extAin);
  // The link belongs to one module's chain and not to the extension itself, so pluginB does not
  // see the extension's classes.
  AFX_EXTENSION_LINK linkA{&extension};
  pluginA.AddExtension(&linkA);

  AfxSetModuleState(&pluginA);
  EXPECT_EQ(CRuntimeClass::FromName("CProppageAin"), &ainA);  // own class before the extension's
  EXPECT_EQ(CRuntimeClass::FromName("CExtPage"), &extPage);   // through the extension chain
  // The record found is ainA, so its creator MakeTagged<1> makes the object.
  std::unique_ptr<CObject> made(CRuntimeClass::FromName("CProppageAin")->CreateObject());
  EXPECT_EQ(made->IsKindOf(RUNTIME_CLASS(CObject)), TRUE);

  AfxSetModuleState(&pluginB);
  EXPECT_EQ(CRuntimeClass::FromName("CProppageAin"), &ainB);
  EXPECT_EQ(CRuntimeClass::FromName("CExtPage"), nullptr);  // B has no link to the extension

  // With the link gone the extension's classes disappear for A, while its own class can still be
  // found until RemoveClass.
  pluginA.RemoveExtension(&linkA);
  AfxSetModuleState(&pluginA);
  EXPECT_EQ(CRuntimeClass::FromName("CExtPage"), nullptr);
  pluginA.RemoveClass(&ainA);
  EXPECT_EQ(CRuntimeClass::FromName("CProppageAin"), nullptr);
}

TEST_F(ModuleStateTest, CurrentStateIsPerThread) {
  AFX_MODULE_STATE mine{"mine"}, process{"process"};
  // The default applies to threads that have set no state of their own; the old one is kept
  // because process is a local object.
  AFX_MODULE_STATE* previousDefault = mfc::SetProcessModuleState(&process);
  AfxSetModuleState(&mine);
  AFX_MODULE_STATE* seen = nullptr;
  // A new thread starts without a state and falls back to the default. Joining before seen is read
  // makes the result visible here.
  std::thread([&] { seen = AfxGetModuleState(); }).join();
  EXPECT_EQ(seen, &process);
  EXPECT_EQ(AfxGetModuleState(), &mine);
  // Null removes this thread's choice, so the next call falls back to the process default.
  EXPECT_EQ(AfxSetModuleState(nullptr), &mine);
  EXPECT_EQ(AfxGetModuleState(), &process);
  mfc::SetProcessModuleState(previousDefault);
}

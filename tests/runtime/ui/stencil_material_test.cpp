/*
 * Checks that an image's material passes through the modifier on its object, and that
 * StencilMaterial shares one variant between equal settings and counts its uses. Every Add takes a
 * use, and a variant lives until Remove has been called as often.
 */
#include <gtest/gtest.h>

#include "tests/runtime/engine/engine_fixture.h"
#include "runtime/render/material.h"
#include "runtime/ui/canvas.h"

namespace {

// Writes a stencil value wherever its image draws.
class StencilWriter : public rt::ScriptBehaviour, public rt::IMaterialModifier {
 public:
  int value = 3;
  // Asking for the rendering material runs this again, so each request takes another use of the
  // variant.
  rt::Material* GetModifiedMaterial(rt::Material* base) override {
    return rt::StencilMaterial::Add(base, value, rt::StencilOp::Replace, rt::CompareFunction::Always,
                                    rt::ColorWriteMask::All, 255, 255);
  }
};

class StencilTest : public enginetest::EngineTest {};

TEST_F(StencilTest, ModifiersGiveSharedStencilVariants) {
  auto* go = rt::GameObject::Create("Img");
  auto* img = go->AddComponent<rt::Image>();
  rt::Material* base = img->material();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(img->materialForRendering(), base);
  auto* writer = go->AddComponent<StencilWriter>();
  rt::Material* variant = img->materialForRendering();
  ASSERT_NE(variant, base);
  EXPECT_EQ(variant->GetInt("_Stencil"), 3);
  EXPECT_EQ(variant->GetInt("_StencilOp"), int(rt::StencilOp::Replace));
  EXPECT_EQ(variant->GetInt("_StencilComp"), int(rt::CompareFunction::Always));
  EXPECT_EQ(variant->GetInt("_ColorMask"), 15);
  EXPECT_EQ(variant->shader(), base->shader());
  EXPECT_EQ(img->materialForRendering(), variant) << "same settings share one variant";
  EXPECT_EQ(rt::StencilMaterial::count(), 1);
  writer->value = 4;
  EXPECT_NE(img->materialForRendering(), variant);
  EXPECT_EQ(rt::StencilMaterial::count(), 2);
  // The variant was requested twice with value 3, so it takes two removals to destroy it. The Ref
  // then turns false, which a raw pointer could not show.
  rt::Ref<rt::Material> ref = variant;
  rt::StencilMaterial::Remove(variant);
  EXPECT_TRUE(ref) << "still used once";
  rt::StencilMaterial::Remove(variant);
  EXPECT_FALSE(ref);
  // A disabled modifier is passed over, so the image is back to its base material.
  writer->SetEnabled(false);
  EXPECT_EQ(img->materialForRendering(), base);
}

}  // namespace

/*
 * Turns a model's name into coloured primitive parts attached to one object. AddVisuals compares
 * the name with the kinds it knows and hands a Builder to the matching recipe function; the recipe
 * calls Part, or Pair for two mirrored parts, and each part becomes a MeshRenderer on that object.
 * The state shared along the way is the Builder: its object, and a scale that stays 1 except in
 * Boss. Nothing is removed first, so a second call on the same object adds a second set of parts.
 */
#include "scenes/Visuals.h"

#include <cmath>
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"

namespace lanehop {

namespace {

// Splits 0xrrggbb into bytes and maps 0 to 255 onto 0 to 1: 0xff6f9c gives 1, 111/255 = 0.435 and
// 156/255 = 0.612. Bits above the lowest 24 are masked off, so opacity can only come from a.
Color Hex(unsigned rgb, float a = 1) {
    return Color{float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f,
                 float(rgb & 255) / 255.0f, a};
}

// Lets the recipes state sizes and offsets in the model's own units. It holds the object by
// reference and must not outlive it; AddVisuals makes one on the stack per call.
struct Builder {
    GameObject& go;
    float k = 1;  // overall scale, for the bosses
    // Size and offset are both multiplied by k, so the model grows around the object's origin and
    // keeps its proportions; the rotation is an angle and stays as given. With k 3, a part 1.1
    // high at y 0.5 becomes 3.3 high at y 1.5.
    MeshRenderer& Part(Primitive p, Vector3 size, Vector3 at, Color c, Vector3 rot = Vector3(0),
                       bool glow = false) {
        auto& m = go.AddComponent<MeshRenderer>();
        m.primitive = p;
        m.size = size * k;
        m.offset = at * k;
        m.rotation = rot;
        m.color = c;
        m.emissive = glow;
        return m;
    }
    // The same part on the left and on the right (x mirrored, y and z rotations mirrored).
    void Pair(Primitive p, Vector3 size, Vector3 at, Color c, Vector3 rot = Vector3(0), bool glow = false) {
        Part(p, size, at, c, rot, glow);
        // Mirroring across x = 0 keeps a turn about x and reverses turns about y and z: the
        // heroine's arm at x 0.22, turned {-75, 0, -8}, gets a twin at -0.22 turned {-75, 0, 8}.
        // With at.x 0 both parts would land in the same place, so centred parts go through Part.
        Part(p, size, Vector3(-at.x, at.y, at.z), c, Vector3(rot.x, -rot.y, -rot.z), glow);
    }
};

// Her soles are at y -0.5: the boots' centre at -0.43 less half their height of 0.14. Her front is
// at positive z, so a part copied from an enemy model needs the sign of its z changed.
void Heroine(Builder& b) {
    const Color skin = Hex(0xffe0c8), hair = Hex(0xff6f9c), coat = Hex(0xf4f8ff), trim = Hex(0x2fd0ff);
    const Color navy = Hex(0x25305a), boot = Hex(0x1d2238), gun = Hex(0x3a3f55), eye = Hex(0x24306a);
    // Legs and boots.
    b.Pair(Primitive::Capsule, {0.15f, 0.5f, 0.15f}, {0.1f, -0.2f, 0}, skin);
    b.Pair(Primitive::Box, {0.17f, 0.14f, 0.26f}, {0.1f, -0.43f, 0.03f}, boot);
    b.Pair(Primitive::Box, {0.18f, 0.03f, 0.27f}, {0.1f, -0.35f, 0.03f}, trim);
    // Skirt, belt, body, collar.
    b.Part(Primitive::Cone, {0.52f, 0.3f, 0.46f}, {0, 0.1f, 0}, navy);
    b.Part(Primitive::Cylinder, {0.34f, 0.06f, 0.3f}, {0, 0.2f, 0}, trim);
    b.Part(Primitive::Capsule, {0.34f, 0.52f, 0.28f}, {0, 0.42f, 0}, coat);
    b.Part(Primitive::Box, {0.06f, 0.3f, 0.02f}, {0, 0.45f, 0.14f}, trim);
    b.Part(Primitive::Cylinder, {0.2f, 0.07f, 0.2f}, {0, 0.68f, 0}, Hex(0xff3b5c));
    // Arms held forward, hands on the guns.
    b.Pair(Primitive::Capsule, {0.1f, 0.42f, 0.1f}, {0.22f, 0.52f, 0.14f}, coat, {-75, 0, -8});
    b.Pair(Primitive::Sphere, {0.1f, 0.1f, 0.1f}, {0.24f, 0.5f, 0.34f}, skin);
    // Two guns, muzzles glowing.
    b.Pair(Primitive::Box, {0.08f, 0.13f, 0.3f}, {0.24f, 0.53f, 0.42f}, gun);
    // Box, barrel and muzzle overlap along z so that no gap shows: the box spans 0.27 to 0.57, the
    // barrel, turned to lie along z, 0.52 to 0.68, and the glowing ball 0.66 to 0.72. Move all
    // three together, and the hands with them.
    b.Pair(Primitive::Cylinder, {0.05f, 0.16f, 0.05f}, {0.24f, 0.56f, 0.6f}, gun, {90, 0, 0});
    b.Pair(Primitive::Sphere, {0.06f, 0.06f, 0.06f}, {0.24f, 0.56f, 0.69f}, trim, {}, true);
    // Head, hair, eyes.
    b.Part(Primitive::Sphere, {0.34f, 0.34f, 0.32f}, {0, 0.88f, 0}, skin);
    // Wider than the head but set 0.03 back, so the face stays in front: the head reaches z 0.16,
    // the hair 0.15.
    b.Part(Primitive::Sphere, {0.38f, 0.34f, 0.36f}, {0, 0.94f, -0.03f}, hair);
    b.Part(Primitive::Box, {0.3f, 0.08f, 0.06f}, {0, 1.0f, 0.14f}, hair, {-15, 0, 0});
    b.Part(Primitive::Capsule, {0.13f, 0.44f, 0.13f}, {0, 0.76f, -0.2f}, hair, {25, 0, 0});
    b.Pair(Primitive::Sphere, {0.1f, 0.1f, 0.1f}, {0.17f, 0.98f, -0.02f}, trim);
    // The eyes reach z 0.165, just past the front of the head at 0.16; placed further back they
    // would sink into it.
    b.Pair(Primitive::Box, {0.05f, 0.07f, 0.02f}, {0.07f, 0.88f, 0.155f}, eye);
}

// apart is measured from the middle, so the centres are twice that far from each other: the
// walker's 0.16 puts them 0.32 apart.
void Eyes(Builder& b, float y, float z, float apart, float size, Color c) {
    b.Pair(Primitive::Sphere, Vector3(size), {apart, y, z}, c, {}, true);
}

void Walker(Builder& b) {
    const Color body = Hex(0x5ccf5a), dark = Hex(0x2f7d3a);
    b.Part(Primitive::Sphere, {0.9f, 0.85f, 0.85f}, {0, 0.35f, 0}, body);
    b.Pair(Primitive::Capsule, {0.22f, 0.5f, 0.22f}, {0.24f, -0.25f, 0}, dark);
    b.Pair(Primitive::Box, {0.26f, 0.1f, 0.34f}, {0.24f, -0.46f, -0.05f}, dark);
    b.Pair(Primitive::Cone, {0.16f, 0.3f, 0.16f}, {0.25f, 0.8f, 0}, Hex(0xf2f0c0), {0, 0, -20});
    b.Pair(Primitive::Capsule, {0.14f, 0.4f, 0.14f}, {0.5f, 0.25f, -0.05f}, dark, {0, 0, -30});
    Eyes(b, 0.45f, -0.38f, 0.16f, 0.14f, Hex(0xfff04a));
}

void Flyer(Builder& b) {
    const Color body = Hex(0xa35cf0), wing = Hex(0xd9b8ff);
    b.Part(Primitive::Sphere, {0.7f, 0.6f, 0.8f}, {0, 0.4f, 0}, body);
    b.Pair(Primitive::Box, {0.9f, 0.05f, 0.45f}, {0.55f, 0.5f, 0.05f}, wing, {0, 0, 20});
    // The outer wing piece is centred at x 0.95, just inside the inner one's reach of about 0.97,
    // and tilts 35 degrees against 20; the overlap closes the joint of the bent wing.
    b.Pair(Primitive::Box, {0.5f, 0.04f, 0.3f}, {0.95f, 0.66f, 0.12f}, wing, {0, 0, 35});
    b.Part(Primitive::Cone, {0.22f, 0.5f, 0.22f}, {0, 0.4f, 0.55f}, body, {-90, 0, 0});
    b.Part(Primitive::Cone, {0.12f, 0.2f, 0.12f}, {0, 0.35f, -0.45f}, Hex(0xffd24a), {90, 0, 0});
    Eyes(b, 0.55f, -0.3f, 0.13f, 0.12f, Hex(0xff4ad2));
}

void Heavy(Builder& b) {
    const Color body = Hex(0xe07b2c), plate = Hex(0x6b3a1e);
    b.Part(Primitive::Box, {1.3f, 1.1f, 1.0f}, {0, 0.35f, 0}, body);
    b.Part(Primitive::Box, {1.4f, 0.25f, 1.1f}, {0, 0.95f, 0}, plate);
    b.Pair(Primitive::Sphere, {0.55f, 0.55f, 0.55f}, {0.8f, 0.8f, 0}, plate);
    b.Pair(Primitive::Cylinder, {0.32f, 0.9f, 0.32f}, {0.85f, 0.2f, -0.1f}, body);
    b.Pair(Primitive::Box, {0.4f, 0.35f, 0.45f}, {0.85f, -0.3f, -0.15f}, plate);
    b.Pair(Primitive::Box, {0.4f, 0.35f, 0.5f}, {0.35f, -0.33f, 0}, plate);
    b.Part(Primitive::Box, {0.55f, 0.35f, 0.45f}, {0, 1.2f, -0.1f}, body);
    // The front of the head is at z -0.1 - 0.225 = -0.325. The visor spans -0.315 to -0.365, so it
    // is rooted in the head and still shows.
    b.Part(Primitive::Box, {0.45f, 0.08f, 0.05f}, {0, 1.22f, -0.34f}, Hex(0xff3030), {}, true);
}

void Shooter(Builder& b) {
    const Color body = Hex(0x3b7bff), dark = Hex(0x1c3c8a);
    b.Part(Primitive::Cylinder, {0.7f, 0.8f, 0.7f}, {0, 0.1f, 0}, body);
    b.Part(Primitive::Sphere, {0.7f, 0.5f, 0.7f}, {0, 0.5f, 0}, body);
    b.Part(Primitive::Cylinder, {0.8f, 0.12f, 0.8f}, {0, -0.35f, 0}, dark);
    b.Part(Primitive::Cylinder, {0.22f, 0.8f, 0.22f}, {0, 0.35f, -0.6f}, dark, {90, 0, 0});
    // The barrel is 0.8 long around z -0.6 and so ends at -1.0, where this disc is centred; a
    // longer barrel needs the disc moved along.
    b.Part(Primitive::Cylinder, {0.16f, 0.05f, 0.16f}, {0, 0.35f, -1.0f}, Hex(0xff7a2a), {90, 0, 0}, true);
    Eyes(b, 0.62f, -0.25f, 0.14f, 0.1f, Hex(0xffe84a));
}

void Shielded(Builder& b) {
    const Color body = Hex(0x2ab7a0), dark = Hex(0x176a5c);
    b.Part(Primitive::Capsule, {0.6f, 1.1f, 0.55f}, {0, 0.1f, 0}, body);
    b.Pair(Primitive::Capsule, {0.18f, 0.45f, 0.18f}, {0.18f, -0.3f, 0}, dark);
    b.Part(Primitive::Sphere, {0.45f, 0.45f, 0.45f}, {0, 0.8f, 0}, body);
    Eyes(b, 0.84f, -0.2f, 0.09f, 0.09f, Hex(0xfff04a));
    // The shield: a translucent hexagon held in front.
    b.Part(Primitive::HexPanel, {1.3f, 0.08f, 1.3f}, {0, 0.3f, -0.6f}, Hex(0x7ff6ff, 0.55f), {90, 0, 0});
    // The shield's panel is thin along y and is turned 90 degrees about x to stand upright. This
    // knob is centred 0.06 in front of it, more than the panel's half thickness of 0.04, so it
    // shows on the outer side.
    b.Part(Primitive::Cylinder, {0.2f, 0.1f, 0.2f}, {0, 0.3f, -0.66f}, Hex(0xbffcff), {90, 0, 0}, true);
}

void Minion(Builder& b) {
    const Color body = Hex(0xffc93c);
    b.Part(Primitive::Sphere, {0.5f, 0.45f, 0.5f}, {0, -0.2f, 0}, body);
    b.Pair(Primitive::Cone, {0.1f, 0.2f, 0.1f}, {0.12f, 0.05f, 0}, Hex(0xc2582c));
    b.Pair(Primitive::Sphere, {0.14f, 0.08f, 0.2f}, {0.14f, -0.44f, 0}, Hex(0xc2582c));
    Eyes(b, -0.15f, -0.22f, 0.09f, 0.08f, Hex(0xff3050));
}

// Nine bosses: each its own silhouette and colours, each with a glowing weak point.
void Boss(Builder& b, int n) {
    // Has to come before the first part, because Part reads k on each call. The scale cycles with
    // n: 0 to 3 give 3.0, 3.25, 3.5 and 3.75, then 4 starts again at 3.0, as does 8. The numbers
    // in the cases below are all before scaling.
    b.k = 3.0f + 0.25f * float(n % 4);
    switch (n) {
        case 0: {  // the horned giant
            const Color c = Hex(0x4fae4c), d = Hex(0x2b5e2a);
            b.Part(Primitive::Sphere, {1.2f, 1.1f, 1.0f}, {0, 0.5f, 0}, c);
            b.Pair(Primitive::Capsule, {0.3f, 0.7f, 0.3f}, {0.3f, -0.2f, 0}, d);
            b.Pair(Primitive::Capsule, {0.25f, 0.8f, 0.25f}, {0.7f, 0.5f, -0.1f}, d, {0, 0, -40});
            b.Pair(Primitive::Cone, {0.2f, 0.5f, 0.2f}, {0.35f, 1.15f, 0}, Hex(0xf0ead0), {0, 0, -25});
            b.Part(Primitive::Sphere, {0.3f, 0.3f, 0.3f}, {0, 0.55f, -0.48f}, Hex(0xff3b3b), {}, true);
            break;
        }
        case 1: {  // the crab
            const Color c = Hex(0xe2553a), d = Hex(0x8c2a1c);
            b.Part(Primitive::Box, {1.6f, 0.6f, 1.1f}, {0, 0.1f, 0}, c);
            b.Part(Primitive::Sphere, {1.3f, 0.5f, 0.9f}, {0, 0.4f, 0}, c);
            b.Pair(Primitive::Box, {0.5f, 0.35f, 0.6f}, {1.05f, 0.2f, -0.5f}, d, {0, 25, 0});
            b.Pair(Primitive::Cone, {0.25f, 0.45f, 0.25f}, {1.1f, 0.2f, -0.95f}, d, {90, 0, 0});
            // Three mirrored pairs make six legs, at z -0.3, 0 and 0.3.
            for (int i = 0; i < 3; ++i)
                b.Pair(Primitive::Capsule, {0.12f, 0.6f, 0.12f}, {0.7f, -0.2f, -0.3f + 0.3f * float(i)}, d,
                       {0, 0, -50});
            b.Part(Primitive::Sphere, {0.28f, 0.28f, 0.28f}, {0, 0.65f, -0.3f}, Hex(0x4affef), {}, true);
            break;
        }
        case 2: {  // the sky dragon
            const Color c = Hex(0x5a6cf0), w = Hex(0xb6c0ff);
            b.Part(Primitive::Capsule, {0.6f, 1.6f, 0.6f}, {0, 0.5f, 0.2f}, c, {80, 0, 0});
            b.Part(Primitive::Sphere, {0.6f, 0.5f, 0.7f}, {0, 0.7f, -0.7f}, c);
            b.Pair(Primitive::Box, {1.6f, 0.06f, 0.8f}, {1.0f, 0.8f, 0.1f}, w, {0, 10, 25});
            b.Part(Primitive::Cone, {0.3f, 0.9f, 0.3f}, {0, 0.4f, 1.2f}, c, {-95, 0, 0});
            b.Pair(Primitive::Cone, {0.1f, 0.35f, 0.1f}, {0.15f, 1.0f, -0.6f}, Hex(0xffe17a), {-30, 0, 0});
            b.Part(Primitive::Sphere, {0.25f, 0.25f, 0.25f}, {0, 0.45f, -0.3f}, Hex(0xffd23a), {}, true);
            break;
        }
        case 3: {  // the tower
            const Color c = Hex(0x9aa3b5), d = Hex(0x4e566a);
            // The storeys stack without gaps: -0.5 to 0.1, 0.1 to 0.8, 0.75 to 1.35, and the roof
            // 1.35 to 1.95. A change to one height means shifting those above it.
            b.Part(Primitive::Cylinder, {1.2f, 0.6f, 1.2f}, {0, -0.2f, 0}, d);
            b.Part(Primitive::Cylinder, {0.9f, 0.7f, 0.9f}, {0, 0.45f, 0}, c);
            b.Part(Primitive::Cylinder, {0.6f, 0.6f, 0.6f}, {0, 1.05f, 0}, d);
            b.Part(Primitive::Cone, {0.8f, 0.6f, 0.8f}, {0, 1.65f, 0}, Hex(0x7a3ad0));
            b.Pair(Primitive::Cylinder, {0.15f, 0.9f, 0.15f}, {0.5f, 0.5f, -0.3f}, d, {90, 0, 0});
            b.Part(Primitive::Sphere, {0.35f, 0.35f, 0.35f}, {0, 1.05f, -0.3f}, Hex(0xff4adc), {}, true);
            break;
        }
        case 4: {  // the golem
            const Color c = Hex(0x8a6a4a), d = Hex(0x5a4330);
            b.Part(Primitive::Box, {1.2f, 1.0f, 0.9f}, {0, 0.5f, 0}, c, {0, 0, 4});
            b.Part(Primitive::Box, {0.6f, 0.5f, 0.55f}, {0, 1.25f, -0.05f}, d);
            b.Pair(Primitive::Box, {0.45f, 1.1f, 0.45f}, {0.85f, 0.35f, -0.1f}, d, {0, 0, 10});
            b.Pair(Primitive::Box, {0.45f, 0.6f, 0.5f}, {0.3f, -0.25f, 0}, d);
            b.Part(Primitive::Box, {0.4f, 0.08f, 0.04f}, {0, 1.3f, -0.33f}, Hex(0x6affff), {}, true);
            b.Part(Primitive::Sphere, {0.32f, 0.32f, 0.32f}, {0, 0.55f, -0.45f}, Hex(0x6affff), {}, true);
            break;
        }
        case 5: {  // the jellyfish
            const Color c = Hex(0xff8fd8, 0.75f);
            b.Part(Primitive::Sphere, {1.4f, 0.9f, 1.4f}, {0, 0.9f, 0}, c);
            for (int i = 0; i < 6; ++i) {
                // 1.047 is about pi / 3, so the six tentacles stand 60 degrees apart on a circle
                // of radius 0.45: i = 0 at x 0.45, i = 3 opposite it at x -0.45. They share one
                // tilt, so they lean in parallel.
                float a = float(i) * 1.047f;
                b.Part(Primitive::Capsule, {0.12f, 1.2f, 0.12f},
                       {0.45f * std::cos(a), 0.0f, 0.45f * std::sin(a)}, Hex(0xffb8ea, 0.8f), {0, 0, 8});
            }
            b.Part(Primitive::Sphere, {0.45f, 0.45f, 0.45f}, {0, 0.85f, 0}, Hex(0xfff07a), {}, true);
            break;
        }
        case 6: {  // the crimson demon
            const Color c = Hex(0x8a1026), d = Hex(0x2a0410);
            b.Part(Primitive::Capsule, {0.9f, 1.6f, 0.7f}, {0, 0.5f, 0}, c);
            b.Part(Primitive::Sphere, {0.6f, 0.55f, 0.55f}, {0, 1.4f, 0}, c);
            b.Pair(Primitive::Cone, {0.18f, 0.7f, 0.18f}, {0.28f, 1.85f, 0}, d, {0, 0, -30});
            b.Pair(Primitive::Box, {1.4f, 0.05f, 0.9f}, {1.0f, 1.0f, 0.3f}, d, {0, -20, 30});
            b.Pair(Primitive::Capsule, {0.22f, 0.9f, 0.22f}, {0.6f, 0.5f, -0.2f}, c, {-30, 0, -20});
            Eyes(b, 1.45f, -0.25f, 0.13f, 0.1f, Hex(0xffd23a));
            b.Part(Primitive::Sphere, {0.3f, 0.3f, 0.3f}, {0, 0.7f, -0.4f}, Hex(0xff2a2a), {}, true);
            break;
        }
        case 7: {  // the mecha
            const Color c = Hex(0xd8dde8), d = Hex(0x3a4258);
            b.Part(Primitive::Box, {1.0f, 0.8f, 0.7f}, {0, 0.7f, 0}, c);
            b.Part(Primitive::Box, {0.8f, 0.3f, 0.6f}, {0, 0.15f, 0}, d);
            b.Part(Primitive::Box, {0.45f, 0.35f, 0.45f}, {0, 1.3f, 0}, c);
            b.Pair(Primitive::Box, {0.5f, 0.35f, 0.5f}, {0.75f, 1.0f, 0}, d);
            b.Pair(Primitive::Cylinder, {0.2f, 1.0f, 0.2f}, {0.8f, 0.8f, -0.5f}, d, {90, 0, 0});
            b.Pair(Primitive::Box, {0.3f, 0.8f, 0.35f}, {0.28f, -0.35f, 0}, d);
            b.Part(Primitive::Box, {0.35f, 0.07f, 0.04f}, {0, 1.33f, -0.24f}, Hex(0xff5a2a), {}, true);
            b.Part(Primitive::Cylinder, {0.35f, 0.05f, 0.35f}, {0, 0.75f, -0.36f}, Hex(0x3affc8), {90, 0, 0},
                   true);
            break;
        }
        // Boss 8 lands here, since AddVisuals passes only 0 to 8; any other n would get the
        // crystal too.
        default: {  // the crystal
            const Color c = Hex(0x7fe8ff, 0.85f), d = Hex(0x2c8fc8);
            b.Part(Primitive::Cone, {1.0f, 1.0f, 1.0f}, {0, 1.1f, 0}, c);
            // Turned over so that the two cones meet base to base at y 0.6 (1.1 - 0.5 and 0.1 +
            // 0.5), where the core also sits.
            b.Part(Primitive::Cone, {1.0f, 1.0f, 1.0f}, {0, 0.1f, 0}, c, {180, 0, 0});
            for (int i = 0; i < 4; ++i) {
                // 1.571 and 0.785 are about pi / 2 and pi / 4: four shards a quarter turn apart,
                // starting on the diagonal, the first at x and z of about 0.64. Even shards tilt
                // by -15 degrees, odd ones by 15.
                float a = float(i) * 1.571f + 0.785f;
                b.Part(Primitive::Cone, {0.3f, 0.8f, 0.3f}, {0.9f * std::cos(a), 0.6f, 0.9f * std::sin(a)}, d,
                       {0, 0, i % 2 ? 15.0f : -15.0f});
            }
            b.Part(Primitive::Sphere, {0.4f, 0.4f, 0.4f}, {0, 0.6f, 0}, Hex(0xffffff), {}, true);
            break;
        }
    }
}

// In both forms the main panel is lowered by half its thickness (0.15 of 0.3, 0.125 of 0.25), so
// its top face is level with the object's origin. The glowing plate beneath is 0.2 or 0.3 wider
// and shows as a rim.
void FloatUnit(Builder& b, bool clear) {
    if (clear) {
        // Gold, glowing, with a beam straight up: no one mistakes it for a plain unit.
        b.Part(Primitive::HexPanel, {3.2f, 0.3f, 3.2f}, {0, -0.15f, 0}, Hex(0xffc83a, 0.85f));
        b.Part(Primitive::HexPanel, {3.5f, 0.08f, 3.5f}, {0, -0.32f, 0}, Hex(0xfff3b0, 0.6f), {}, true);
        // Centred at y 4 and 8 high, the beam starts at the panel's top face and does not hang
        // below it.
        b.Part(Primitive::Cylinder, {1.2f, 8, 1.2f}, {0, 4, 0}, Hex(0xfff0a0, 0.22f), {}, true);
        b.Part(Primitive::Cone, {0.6f, 0.6f, 0.6f}, {0, 0.6f, 0}, Hex(0xffffff), {180, 0, 0}, true);
        return;
    }
    b.Part(Primitive::HexPanel, {3.0f, 0.25f, 3.0f}, {0, -0.125f, 0}, Hex(0x48d8ff, 0.45f));
    b.Part(Primitive::HexPanel, {3.2f, 0.06f, 3.2f}, {0, -0.28f, 0}, Hex(0xa8f4ff, 0.5f), {}, true);
}

void ShotPlayer(Builder& b) {
    b.Part(Primitive::Sphere, {0.18f, 0.18f, 0.18f}, {0, 0, 0}, Hex(0xfff36a), {}, true);
    b.Part(Primitive::Sphere, {0.34f, 0.34f, 0.34f}, {0, 0, 0}, Hex(0x40e8ff, 0.45f), {}, true);
}

void ShotEnemy(Builder& b) {
    b.Part(Primitive::Sphere, {0.24f, 0.24f, 0.24f}, {0, 0, 0}, Hex(0xff2a4a), {}, true);
    // dirs and at are read by the same index: dirs[i] is the turn of the spike that stands at
    // at[i], so reorder them only together. Spikes 0.2 long centred 0.17 out begin at 0.07, inside
    // the ball's radius of 0.12, and leave no gap.
    const Vector3 dirs[6] = {{90, 0, 0}, {-90, 0, 0}, {0, 0, 90}, {0, 0, -90}, {0, 0, 0}, {180, 0, 0}};
    const Vector3 at[6] = {{0, 0, 0.17f}, {0, 0, -0.17f}, {-0.17f, 0, 0},
                           {0.17f, 0, 0}, {0, 0.17f, 0},  {0, -0.17f, 0}};
    for (int i = 0; i < 6; ++i)
        b.Part(Primitive::Cone, {0.12f, 0.2f, 0.12f}, at[i], Hex(0xff3ad8), dirs[i], true);
}

// Two cones, the lower one turned over, meet base to base at y 0 and form a gem 0.7 high.
void Drop(Builder& b) {
    b.Part(Primitive::Cone, {0.45f, 0.35f, 0.45f}, {0, 0.175f, 0}, Hex(0x8af0ff), {}, true);
    b.Part(Primitive::Cone, {0.45f, 0.35f, 0.45f}, {0, -0.175f, 0}, Hex(0x4ac0ff), {180, 0, 0}, true);
}

void Treasure(Builder& b) {
    const Color wood = Hex(0x9a5a2a), gold = Hex(0xffc83a);
    b.Part(Primitive::Box, {1.0f, 0.55f, 0.7f}, {0, -0.22f, 0}, wood);
    b.Part(Primitive::Box, {1.04f, 0.28f, 0.74f}, {0, 0.2f, 0}, wood);
    // The band covers the seam between box and lid, at about y 0.06, and is slightly larger than
    // both so that its faces do not coincide with theirs.
    b.Part(Primitive::Box, {1.06f, 0.06f, 0.76f}, {0, 0.06f, 0}, gold);
    b.Pair(Primitive::Box, {0.08f, 0.85f, 0.76f}, {0.4f, -0.08f, 0}, gold);
    b.Part(Primitive::Box, {0.16f, 0.2f, 0.06f}, {0, 0.02f, -0.38f}, Hex(0xfff07a), {}, true);
}

}  // namespace

// Names must match exactly, case included.
void AddVisuals(GameObject& go, std::string_view kind) {
    Builder b{go};
    if (kind == "heroine") {
        Heroine(b);
    } else if (kind == "walker") {
        Walker(b);
    } else if (kind == "flyer") {
        Flyer(b);
    } else if (kind == "heavy") {
        Heavy(b);
    } else if (kind == "shooter") {
        Shooter(b);
    } else if (kind == "shielded") {
        Shielded(b);
    } else if (kind == "minion") {
        Minion(b);
    } else if (kind.size() == 5 && kind.substr(0, 4) == "boss" && kind[4] >= '0' && kind[4] <= '8') {
        // Turns the digit into a number: "boss3" gives 3. The test above wants exactly five
        // characters and a digit up to 8, so "boss9" and "boss10" end in the grey box.
        Boss(b, kind[4] - '0');
    } else if (kind == "floatUnit") {
        FloatUnit(b, false);
    } else if (kind == "clearPanel") {
        FloatUnit(b, true);
    } else if (kind == "shotPlayer") {
        ShotPlayer(b);
    } else if (kind == "shotEnemy") {
        ShotEnemy(b);
    } else if (kind == "drop") {
        Drop(b);
    } else if (kind == "treasure") {
        Treasure(b);
    } else {
        LogWarn("no model for \"{}\"; a grey box stands in", kind);
        b.Part(Primitive::Box, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, Hex(0x909090));
    }
}

}  // namespace lanehop

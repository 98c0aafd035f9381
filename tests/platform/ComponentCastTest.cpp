// GameObject::As must give exactly what dynamic_cast gives, for every pair of exact type and asked
// type, the first time a type is met and every time after.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {
namespace {

class Base : public Component {
    LANEHOP_COMPONENT(Base)
};
class Mid : public Base {
    LANEHOP_COMPONENT(Mid)
};
class Leaf final : public Mid {
    LANEHOP_COMPONENT(Leaf)
};
// No line of its own: it answers to Base's name and tag.
class Bare final : public Base {};
class MidBare : public Mid {};
class Other final : public Component {
    LANEHOP_COMPONENT(Other)
};
struct Marker {
    virtual ~Marker() = default;
    int mark = 7;
};
// The Marker part sits after the component part, so a cast to it moves the pointer.
class Tagged final : public Base, public Marker {
    LANEHOP_COMPONENT(Tagged)
};

struct Asked {
    std::string name;
    std::function<const void*(Component*)> as;
    std::function<const void*(Component*)> cast;
};

template <typename T>
Asked Ask(std::string name) {
    return {std::move(name), [](Component* c) -> const void* { return GameObject::As<T>(c); },
            [](Component* c) -> const void* { return dynamic_cast<T*>(c); }};
}

TEST(ComponentCastTest, AsAnswersLikeDynamicCastForEveryPair) {
    std::vector<std::pair<std::string, std::unique_ptr<Component>>> made;
    made.emplace_back("Base", std::make_unique<Base>());
    made.emplace_back("Mid", std::make_unique<Mid>());
    made.emplace_back("Leaf", std::make_unique<Leaf>());
    made.emplace_back("Bare", std::make_unique<Bare>());
    made.emplace_back("MidBare", std::make_unique<MidBare>());
    made.emplace_back("Other", std::make_unique<Other>());
    made.emplace_back("Tagged", std::make_unique<Tagged>());
    const std::vector<Asked> asked = {
        Ask<Component>("Component"), Ask<Base>("Base"),     Ask<Mid>("Mid"),
        Ask<Leaf>("Leaf"),           Ask<Bare>("Bare"),     Ask<MidBare>("MidBare"),
        Ask<Other>("Other"),         Ask<Marker>("Marker"), Ask<Tagged>("Tagged"),
    };
    // The second round is answered from what the first remembered.
    for (int round = 0; round < 2; ++round) {
        for (auto& [madeName, c] : made) {
            for (const Asked& a : asked) {
                SCOPED_TRACE(madeName + " as " + a.name + ", round " + std::to_string(round));
                EXPECT_EQ(a.as(c.get()), a.cast(c.get()));
            }
        }
    }
}

TEST(ComponentCastTest, ClassesWithoutTheirOwnLineShareTheirBasesTag) {
    Base base;
    Bare bare;
    MidBare midBare;
    Mid mid;
    EXPECT_EQ(bare.TypeTag(), base.TypeTag());
    EXPECT_EQ(bare.TypeName(), "Base");
    EXPECT_EQ(midBare.TypeTag(), mid.TypeTag());
    EXPECT_NE(mid.TypeTag(), base.TypeTag());
    // Sharing a tag is not enough to pass as the other.
    EXPECT_EQ(GameObject::As<Bare>(&base), nullptr);
    EXPECT_EQ(GameObject::As<Bare>(&bare), &bare);
}

TEST(ComponentCastTest, GetComponentFindsTheFirstOfTheAskedKind) {
    Engine::Reset();
    GameObject& go = Engine::Get().CreateObject("go");
    go.AddComponent<Other>();
    Bare& bare = go.AddComponent<Bare>();
    Tagged& tagged = go.AddComponent<Tagged>();
    EXPECT_EQ(go.GetComponent<Base>(), &bare);
    EXPECT_EQ(go.GetComponent<Bare>(), &bare);
    EXPECT_EQ(go.GetComponent<Tagged>(), &tagged);
    EXPECT_EQ(go.GetComponent<Marker>(), static_cast<Marker*>(&tagged));
    EXPECT_EQ(go.GetComponent<Leaf>(), nullptr);
    std::vector<Base*> bases;
    go.GetComponents(bases);
    EXPECT_EQ(bases, (std::vector<Base*>{&bare, &tagged}));
    Engine::Reset();
}

}  // namespace
}  // namespace lanehop

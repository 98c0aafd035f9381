/*
 * Calls the core functions by holder name, operation name and a JSON argument list, as outside
 * callers do. Call looks up the holder and then the operation, and returns false with an error
 * text if either is absent or the arguments do not fit. Both tests run several calls against the
 * same state, so an earlier call can prepare what a later one reads.
 */
#include "core/CoreOperations.h"

#include "CoreFixture.h"

namespace lanehop {
namespace {

class CoreOperationsTest : public CoreFixture {
protected:
    static bool Call(std::string_view holder, std::string_view op, Json args, Json& result,
                     std::string& error) {
        // Registering here on every call means that no test depends on another one having run
        // first.
        RegisterCoreOperations();
        const Operations* h = StaticOperations::Find(holder);
        if (!h) return error = "no holder", false;
        const OpFn* fn = h->Find(op);
        if (!fn) return error = "no operation", false;
        OpCall call{args, result, error};
        // The object pointer is null because these operations belong to static holders and have no
        // component to act on.
        return (*fn)(nullptr, call);
    }
};

TEST_F(CoreOperationsTest, CallsByName) {
    struct Case {
        const char* holder;
        const char* op;
        Json args;
        bool ok;
        Json result;
    };
    // The rows share one store and run in order: the park record written by SetGetParkData is the
    // one that GetParkData reads back. Index -1 asks for a free slot, and in the empty store that
    // is slot 0, which is also the result. Reading an item slot that holds nothing is a success
    // with a null result, unlike an unknown operation or a wrong argument.
    const Case cases[] = {
        {"GetState", "BuyPoint", Json::array({4}), true, 8},
        {"GetState", "BuyPoint", Json::array({"4"}), false, nullptr},
        {"GetState", "BuyPoint", Json::array(), false, nullptr},
        {"GlobalParam", "GEtNum", Json::array({12345678}), true, "12.3M"},
        {"GetState", "GetNextEXP", Json::array(), true, 10},
        {"GetState", "ItemDatas", Json::array({3}), true, nullptr},
        {"GetState", "SetItemData", Json::array({Json::array({1, 2}), -1}), false, nullptr},
        {"GetState", "SetItemData", Json::array({Json{{"ID", 13}}, 500000}), false, nullptr},
        {"GetState", "SetGetParkData", Json::array({Json::array({2, 0, 0, 210, 5, -12}), -1}), true, 0},
        {"GetState", "GetParkData", Json::array({0}), true,
         Json{{"rearty", 2},
              {"parkID", 0},
              {"buffID", 0},
              {"buffNum", 210},
              {"debuffID", 5},
              {"debuffNum", -12}}},
        {"GetState", "NoSuchThing", Json::array(), false, nullptr},
    };
    for (const Case& c : cases) {
        Json result;
        std::string error;
        EXPECT_EQ(Call(c.holder, c.op, c.args, result, error), c.ok)
            << c.op << " " << c.args.dump() << " " << error;
        // A rejected call has no result to compare, so the nullptr in those rows is only a filler.
        if (c.ok) {
            EXPECT_EQ(result, c.result) << c.op;
        }
    }
}

TEST_F(CoreOperationsTest, NewGameThenItemRecordAsObject) {
    Json result;
    std::string error;
    // The new game fills the item slots that the next calls read; in the empty store of the other
    // test, an item lookup gave null.
    ASSERT_TRUE(Call("GetState", "GameDataInstance", Json::array(), result, error)) << error;
    ASSERT_TRUE(Call("GetState", "ItemDatas", Json::array({1}), result, error)) << error;
    EXPECT_EQ(result["ID"], 13);
    EXPECT_EQ(result["distance"], 55);
    EXPECT_EQ(result["dataIndex"], 1);
    // Builds the list that haveMaterialDataList only reports. Without this call the list would
    // still be empty from SetUp.
    ASSERT_TRUE(Call("GetState", "GetMaterialDataList", Json::array({-1, true}), result, error)) << error;
    ASSERT_TRUE(Call("GetState", "haveMaterialDataList", Json::array(), result, error)) << error;
    EXPECT_EQ(result.size(), 3u);
    EXPECT_EQ(result[2]["HP"], 50);
}

}  // namespace
}  // namespace lanehop

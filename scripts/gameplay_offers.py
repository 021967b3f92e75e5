"""The play scene's offers: the revive offer's coin and video buttons, the seller's offer
and thank-you panels with the talk button, the success panel's double reward, the coin
offer opened when coins run short, the special-attack pack beside the special-attack
button, and the sellers of the quests that ask the bird to pay one.

gen-gameplay.py calls add(doc, its globals) on the finished scene document.
"""
import math

from gameplay_world import component, find

BIRD = "Bird"
SELLER_PRICE = 250
# Sellers stand this far ahead of the quest's start, on open ground.
SELLER_AHEAD = 38.0
SELLER_MODELS = {11: "SellerFood", 26: "SellerHeal"}


def bird_call(g, method, args=None):
    return g["listener"](BIRD, "GamePlay", method, args)


def add(doc, g):
    objects = doc["objects"]
    obj, button, label, rect, panel, centre = g["obj"], g["button"], g["label"], g["rect"], g["panel"], g["centre"]
    canvas = find(objects, "Canvas")

    game = component(find(objects, BIRD), "GamePlay")
    game.update({"BuyGemsPnl": "Canvas/BuyGemsPnl", "gemsBoughtPnl": "Canvas/gemsBoughtPnl"})

    # The revive offer.
    component(find(objects, "Canvas/RevivePnl/ReviveCoinsButton"), "Button")["onClick"] = [
        bird_call(g, "HealPlayer", [True])]
    component(find(objects, "Canvas/RevivePnl/ReviveVideoButton"), "Button")["onClick"] = [
        bird_call(g, "WatchVideo", [1])]

    # The success panel: the double reward beside the next button.
    success = find(objects, "Canvas/Results/SuccessPanel")
    find(objects, "Canvas/Results/SuccessPanel/NextButton")["components"][0] = rect((0.5, 1), (0.5, 1), (140, -60),
                                                                                  (240, 64))
    success["children"].append(button("DoubleRewardButton", "Double it (video)", rect((0.5, 1), (0.5, 1), (-140, -60),
                                                                                        (240, 64)),
                                      [bird_call(g, "WatchVideo", [3])], color=(0.6, 0.45, 0.1, 0.95)))

    # The coin offer when coins run short: a video for 250 coins, or close.
    shop = find(objects, "Canvas/CoinShopPanel")
    find(objects, "Canvas/CoinShopPanel/CloseButton")["components"][0] = rect((0.5, 1), (0.5, 1), (140, -60),
                                                                              (240, 64))
    find(objects, "Canvas/CoinShopPanel/Message")["components"][1]["text"] = \
        "Earn coins by hunting, or watch a video for 250 coins."
    shop["children"].append(button("CoinVideoButton", "Watch video", rect((0.5, 1), (0.5, 1), (-140, -60), (240, 64)),
                                   [bird_call(g, "WatchVideo", [4]),
                                    g["listener"]("Canvas/CoinShopPanel", "PanelSwitch", "Hide")]))

    # The seller's offer and its thank-you panel.
    canvas["children"] += [
        panel("BuyGemsPnl", centre(720, 420), [
            label("The trader", 34, "Title", r=rect((0, 0), (1, 0), (0, 56), (0, 56))),
            label("Supplies for the road: %d coins, or watch a video." % SELLER_PRICE, 22, "Message",
                  r=rect((0, 0.5), (1, 0.5), (0, -50), (-40, 40))),
            button("PayCoinsButton", "%d coins" % SELLER_PRICE, rect((0.5, 1), (0.5, 1), (-125, -130), (220, 64)),
                   [bird_call(g, "BuyGemsWithCoins")]),
            button("PayVideoButton", "Watch video", rect((0.5, 1), (0.5, 1), (125, -130), (220, 64)),
                   [bird_call(g, "WatchVideo", [2])]),
            button("LeaveButton", "Leave", rect((0.5, 1), (0.5, 1), (0, -50), (200, 56)),
                   [bird_call(g, "CloseBuyPnl")], color=(0.12, 0.16, 0.2, 0.95)),
        ]),
        panel("gemsBoughtPnl", centre(620, 300), [
            label("Thank you!", 34, "Title", r=rect((0, 0), (1, 0), (0, 56), (0, 56))),
            label("The trader packs your supplies.", 22, "Message", r=rect((0, 0.5), (1, 0.5), (0, -20), (-40, 40))),
            button("CloseButton", "Back to the sky", rect((0.5, 1), (0.5, 1), (0, -56), (260, 64)),
                   [bird_call(g, "CloseBuyPnl")]),
        ]),
    ]
    # The talk button sits low in the middle, clear of the stick and the attack buttons.
    find(objects, "Canvas/ActionBtns")["children"].append(
        button("TalkButton", "Talk", rect((0.5, 1), (0.5, 1), (0, -170), (160, 60)), [bird_call(g, "OpenToBuy")],
               active=False, color=(0.55, 0.4, 0.15, 0.95)))

    # Special attacks for coins, just above the special-attack button.
    attack = find(objects, "Canvas/AttackBtn")
    attack["components"].append({"type": "AttackPackOffer", "buyBtn": "Canvas/AttackBtn/BuyAttacksButton",
                                 "productId": "AttackPack3", "price": 300, "usageCount": 3, "lowStock": 2})
    attack["children"].append(button("BuyAttacksButton", "+3 for 300", rect((0.5, 0), (0.5, 0), (0, -34), (110, 48)),
                                     [g["listener"]("Canvas/AttackBtn", "AttackPackOffer", "Buy")],
                                     active=False, color=(0.55, 0.4, 0.15, 0.95)))
    attack["children"][-1]["children"][0]["components"][1]["fontSize"] = 16

    # The sellers.
    quests = find(objects, "Quests")["children"]
    for q in sorted(g["SELLER_QUESTS"]):
        quests[q].setdefault("children", []).append(seller(g, q))
    return doc


def seller(g, q):
    start = g["quest_start"](q)
    sx, sz, yaw = start
    a = math.radians(yaw)
    wx, wz = sx + SELLER_AHEAD * math.sin(a), sz + SELLER_AHEAD * math.cos(a)
    # The stall faces the start, so a bird coming from there meets its counter.
    return g["obj"]("Seller", [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "isTrigger": True, "size": [7, 4, 7], "center": [0, 2, 0]},
        {"type": "Seller", "TalkBtn": "Canvas/ActionBtns/TalkButton", "price": SELLER_PRICE},
        {"type": "ModelRenderer", "model": SELLER_MODELS[q]},
    ], localPosition=g["local_child"](start, wx, wz, 0.0), localRotation=[0, 180, 0])

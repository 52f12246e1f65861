// The members that both scene networks (Networkg, Kavrelg) declare alike,
// included in their class bodies (hence no include guard) and defined in
// scene/common/scenenetwork.cpp. The including header declares the classes
// named here.

    QGraphicsScene *scene() const;
    void setScene(QGraphicsScene *scene);

    // A new layer after the first layer named predecessor (appended when
    // there is none).
    Layer *insertLayer(const QString &name, const QString &predecessor);
    // The last layer of that name, or null.
    Layer *layer(const QString &name) const;
    QList<Layer *> layers() const;
    // Sizes the scene's spatial index for the items it holds (see
    // Layer::indexDepth).
    void fitIndexDepth();

    GenericGraphicsItem *object2item(NetObject *obj) const;
    NetObject *item2object(QGraphicsItem *item) const;
